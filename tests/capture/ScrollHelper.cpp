// A scrolling window for the scrolling-capture tests, run as a program of its own so that the
// capture sends its input to another client. Its document has `lines` lines of one pixel, line L
// coloured (L mod 256, L / 256, 0xA5); it shows `height` of them from its position, pages with
// Page Down, goes to the top with Ctrl+Home, turns 3 lines a wheel notch and 1 line up with Up, and takes a while to
// settle after each move (a halfway view first). It focuses itself when shown, prints its window
// id, and keeps its position in the property RAVELO_SCROLL_POS.
//
// scroll_helper x y width height lines start latency-ms border
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/X11Display.h"

namespace {

struct View {
  Display* display;
  Window window;
  int width, height, lines, latency;
  int position = 0;
  std::vector<unsigned> pixels;

  void Draw(int at) {
    for (int y = 0; y < height; ++y) {
      const int line = at + y;
      const unsigned colour = ((line & 0xFF) << 16) | (((line >> 8) & 0xFF) << 8) | 0xA5;
      std::fill_n(pixels.begin() + static_cast<long>(y) * width, width, colour);
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), width, height, 32, width * 4);
    XPutImage(display, window, DefaultGC(display, DefaultScreen(display)), image, 0, 0, 0, 0, width, height);
    image->data = nullptr;
    XDestroyImage(image);
    XSync(display, False);
  }

  void MoveTo(int target) {
    target = std::clamp(target, 0, lines - height);
    if (target != position) {
      Draw((position + target) / 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(latency));
    }
    position = target;
    Draw(position);
    const unsigned long value = static_cast<unsigned long>(position);
    XChangeProperty(display, window, XInternAtom(display, "RAVELO_SCROLL_POS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(display, False);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) return 2;
  Display* display = ravelo::platform::OpenDisplay();
  if (!display) return 1;
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  View view{display, 0, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[7]), 0, {}};
  const int border = std::atoi(argv[8]);
  view.pixels.resize(static_cast<std::size_t>(view.width) * view.height);
  XSetWindowAttributes attributes{};
  attributes.border_pixel = 0x00FF00;
  attributes.event_mask = KeyPressMask | ButtonPressMask | ExposureMask | StructureNotifyMask;
  view.window = XCreateWindow(display, DefaultRootWindow(display), x, y, view.width, view.height, border, 24,
                              InputOutput, DefaultVisual(display, DefaultScreen(display)), CWBorderPixel | CWEventMask,
                              &attributes);
  XStoreName(display, view.window, "ScrollHelper");
  XMapRaised(display, view.window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSetInputFocus(display, view.window, RevertToParent, CurrentTime);
  view.position = -1;
  view.MoveTo(std::atoi(argv[6]));
  std::printf("%lu\n", view.window);
  std::fflush(stdout);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose) view.Draw(view.position);
    if (event.type == KeyPress) {
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      if (key == XK_Home && (event.xkey.state & ControlMask)) view.MoveTo(0);
      if (key == XK_Page_Down) view.MoveTo(view.position + view.height);
      if (key == XK_Up) view.MoveTo(view.position - 1);
    }
    if (event.type == ButtonPress && (event.xbutton.button == Button4 || event.xbutton.button == Button5))
      view.MoveTo(view.position + (event.xbutton.button == Button5 ? 3 : -3));
  }
}
