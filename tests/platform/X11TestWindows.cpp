/*
 * Opens an X client connection for tests and uses it to put up windows with known pixels, set
 * window properties and split the screen into two RandR monitors. Work that changes the server's
 * state ends in XSync, so the server has carried it out before a test looks through another
 * connection. TwoMonitors borrows a Display and still sends requests in its destructor, so it must
 * be destroyed before that connection closes.
 */
#include "tests/platform/X11TestWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/X11Display.h"
#include "tests/support/WaitUntil.h"

namespace ravelo::test {

TestConnection::TestConnection() : display_(ravelo::platform::OpenDisplay()) {
  // When the constructor throws, the destructor does not run, so XCloseDisplay is not reached with
  // a null display.
  if (!display_) throw std::runtime_error("the test cannot open $DISPLAY");
}

TestConnection::~TestConnection() { XCloseDisplay(display_); }

QRect TestConnection::ScreenRect() const {
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // Asks the server for the root's current size; the size cached in the Display can be stale after
  // a RandR resize.
  XGetGeometry(display_, this->root(), &root, &x, &y, &width, &height, &border, &depth);
  return QRect(0, 0, static_cast<int>(width), static_cast<int>(height));
}

std::uint32_t PatternAt(int x, int y) {
  // Pixel (300, 20) gives red 44, green 20 and blue 1, so 0x2C1401. Values stay distinct for
  // coordinates from 0 to 4095.
  return (static_cast<std::uint32_t>(x % 256) << 16) | (static_cast<std::uint32_t>(y % 256) << 8) |
         static_cast<std::uint32_t>(x / 256 + 16 * (y / 256));
}

Window TestConnection::CreateWindow(const QRect& rect, Window parent, bool content,
                                    unsigned border) {
  const int screen = DefaultScreen(display_);
  if (!parent) parent = root();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display_, screen);
  attributes.border_pixel = WhitePixel(display_, screen);
  const Window window = XCreateWindow(display_, parent, rect.x(), rect.y(),
                                      static_cast<unsigned>(rect.width()),
                                      static_cast<unsigned>(rect.height()), border, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel | CWBorderPixel,
                                      &attributes);
  if (content) {
    // The window's screen position decides the pattern, so a child shows its own coordinates.
    int sx = 0, sy = 0;
    Window child = 0;
    // Translating the window's own origin takes in its ancestors' offsets and its border: at (10,
    // 10) on the root with a border of 3, the pattern starts at (13, 13).
    XTranslateCoordinates(display_, window, root(), 0, 0, &sx, &sy, &child);
    const int depth = DefaultDepth(display_, screen);
    const Pixmap pixmap = XCreatePixmap(display_, window, static_cast<unsigned>(rect.width()),
                                        static_cast<unsigned>(rect.height()),
                                        static_cast<unsigned>(depth));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(rect.width()) * rect.height());
    for (int y = 0; y < rect.height(); ++y)
      for (int x = 0; x < rect.width(); ++x)
        pixels[static_cast<std::size_t>(y) * rect.width() + x] = PatternAt(sx + x, sy + y);
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen),
                                 static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()),
                                 static_cast<unsigned>(rect.width()),
                                 static_cast<unsigned>(rect.height()), 32, 0);
    const GC gc = XCreateGC(display_, pixmap, 0, nullptr);
    XPutImage(display_, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(rect.width()),
              static_cast<unsigned>(rect.height()));
    XFreeGC(display_, gc);
    // The pixels belong to the vector; without this line XDestroyImage would free them too.
    image->data = nullptr;
    XDestroyImage(image);
    // The server paints a background by itself on exposure, so the test needs no redraw code. It
    // is set before mapping because a new background does not repaint what is already shown. The
    // server keeps the pixmap while the window uses it, so the handle can be freed next.
    XSetWindowBackgroundPixmap(display_, window, pixmap);
    XFreePixmap(display_, pixmap);
  }
  XMapRaised(display_, window);
  // A child becomes viewable only once its ancestors are mapped, so the parent must be shown
  // first. A failed wait is reported, but the window is still returned.
  const bool viewable = test::WaitUntil([&] {
    XWindowAttributes state;
    XGetWindowAttributes(display_, window, &state);
    return state.map_state == IsViewable;
  });
  EXPECT_TRUE(viewable) << "the test window never became viewable";
  XSync(display_, False);
  return window;
}

void TestConnection::SetCardinals(Window window, const char* property, const char* type,
                                  const std::vector<unsigned long>& values) {
  // Format 32 makes Xlib read an array of C longs, even where a long has 64 bits; the count is in
  // elements, not bytes.
  XChangeProperty(display_, window, Intern(property), Intern(type), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
  XSync(display_, False);
}

void TestConnection::DeleteProperty(Window window, const char* property) {
  XDeleteProperty(display_, window, Intern(property));
  XSync(display_, False);
}

TwoMonitors::TwoMonitors(Display* display, const QRect& screen) : display_(display) {
  // With an odd width the right half gets the extra pixel: 1367 becomes 683 and 684.
  const int half = screen.width() / 2;
  XRRScreenResources* resources = XRRGetScreenResources(display_, DefaultRootWindow(display_));
  Set("RaveloLeft", QRect(0, 0, half, screen.height()),
      resources && resources->noutput ? resources->outputs[0] : None);
  if (resources) XRRFreeScreenResources(resources);
  Set("RaveloRight", QRect(half, 0, screen.width() - half, screen.height()), None);
  XSync(display_, False);
}

TwoMonitors::~TwoMonitors() {
  for (const char* name : {"RaveloLeft", "RaveloRight"})
    XRRDeleteMonitor(display_, DefaultRootWindow(display_), XInternAtom(display_, name, False));
  XSync(display_, False);
}

void TwoMonitors::Set(const char* name, const QRect& rect, unsigned long output) {
  XRRMonitorInfo* info = XRRAllocateMonitor(display_, output ? 1 : 0);
  // A monitor allocated for no outputs has no slot to write to.
  if (output) info->outputs[0] = output;
  info->name = XInternAtom(display_, name, False);
  info->x = rect.x();
  info->y = rect.y();
  info->width = rect.width();
  info->height = rect.height();
  // The physical size is in millimetres, at four pixels each: 1920 pixels become 480 mm, about 102
  // dpi.
  info->mwidth = rect.width() / 4;
  info->mheight = rect.height() / 4;
  XRRSetMonitor(display_, DefaultRootWindow(display_), info);
  XRRFreeMonitors(info);
}

}  // namespace ravelo::test
