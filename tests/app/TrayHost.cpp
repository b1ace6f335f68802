// A notification area for the tests that run the program, as a program of its own: it takes the
// system-tray selection of the display's screen, docks every icon that asks for it in a row from
// the point given, and prints "docked" once an icon sits there. It runs until it is killed.
//
// tray_host x y
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kIconSize = 22;
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;
constexpr long kXEmbedVersion = 0;

// An icon may go away before it is docked; that costs the tray nothing.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

void SendClientMessage(Display* display, Window to, Window window, Atom type, long mask, long l0, long l1, long l2,
                       long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  const long data[] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, to, False, mask, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  XSetErrorHandler(IgnoreError);
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);

  // Beside every window manager: no frame, no placement.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0x808080;
  const Window tray = XCreateWindow(display, root, x, y, 4 * kIconSize, kIconSize, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, tray);

  const Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  XSetSelectionOwner(display, selection, tray, CurrentTime);
  if (XGetSelectionOwner(display, selection) != tray) return 3;
  const long horizontal = 0;
  XChangeProperty(display, tray, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal), 1);
  SendClientMessage(display, root, root, XInternAtom(display, "MANAGER", False), StructureNotifyMask, CurrentTime,
                    static_cast<long>(selection), static_cast<long>(tray), 0, 0);
  XSync(display, False);

  const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
  const Atom xembed = XInternAtom(display, "_XEMBED", False);
  int docked = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ClientMessage || event.xclient.message_type != opcode ||
        event.xclient.data.l[1] != kRequestDock)
      continue;
    const Window icon = static_cast<Window>(event.xclient.data.l[2]);
    XReparentWindow(display, icon, tray, docked * kIconSize, 0);
    XResizeWindow(display, icon, kIconSize, kIconSize);
    XMapRaised(display, icon);
    SendClientMessage(display, icon, icon, xembed, NoEventMask, CurrentTime, kEmbeddedNotify, 0,
                      static_cast<long>(tray), kXEmbedVersion);
    XSync(display, False);
    ++docked;
    std::printf("docked\n");
    std::fflush(stdout);
  }
}
