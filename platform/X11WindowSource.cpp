/*
 * Finds X11 windows by point, focus or stacking order, reads their geometry and properties, and
 * asks for them to be restacked, raised or activated. A window can go between two requests, so
 * lookups run under an X11ErrorTrap and check Failed() before their result counts. A window
 * manager puts a client window inside a frame: TopLevelOf climbs from any window to the root's
 * child, while ClientOf goes down from there to the client. Points and rectangles are in root
 * coordinates.
 */
#include "platform/WindowSource.h"

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "platform/X11Display.h"
#include "platform/X11Properties.h"

namespace ravelo::platform {
namespace {

// The children of a window, bottom of the stack first; empty on error.
std::vector<Window> ChildrenOf(Display* display, Window window, Window* parent = nullptr) {
  // XQueryTree allocates the array, so it is copied and then freed. On failure `parent` is left
  // untouched: callers set it to 0 beforehand and read 0 as "no parent".
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &up, &children, &count)) return {};
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  if (parent) *parent = up;
  return list;
}

// Window managers put WM_STATE on the client windows they manage, not on their own frames, which
// is what tells the two apart.
bool HasWmState(Display* display, Window window) { return HasProperty(display, window, "WM_STATE"); }

// The client window that a window manager's frame holds: the first window with WM_STATE,
// searched from the frame down; the frame itself when there is none (no window manager).
Window ClientOf(Display* display, Window frame) {
  // Goes level by level, so a shallow client wins over a deeper one. Children are added in
  // reverse, topmost first: for a frame with children A, B (bottom to top), B is tested before A,
  // and both before any grandchild.
  std::vector<Window> level{frame};
  while (!level.empty()) {
    std::vector<Window> next;
    for (Window window : level) {
      if (HasWmState(display, window)) return window;
      const auto children = ChildrenOf(display, window);
      next.insert(next.end(), children.rbegin(), children.rend());
    }
    level = std::move(next);
  }
  return frame;
}

// Works on the shared connection and does not close it. The connection may be null; queries then
// answer with 0, nullopt or an empty value, and requests with false.
class X11WindowSource : public WindowSource {
 public:
  X11WindowSource() : display_(SharedDisplay()) {}

  std::optional<QPoint> PointerPosition() override {
    if (!display_) return std::nullopt;
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Fails when the pointer is on another screen than the default one; x and y would then not be
    // positions on this root.
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy,
                       &mask))
      return std::nullopt;
    return QPoint(x, y);
  }

  // Looks for the root's child first and for the client in it second. `skip` is compared with the
  // root's children, so a window inside a frame must be listed by its frame's id to be passed
  // over.
  WindowId TopLevelWindowAt(QPoint point, std::span<const WindowId> skip) override {
    if (!display_) return 0;
    X11ErrorTrap trap(display_);
    const Window top = RootChildAt(point, skip);
    const Window client = top ? ClientOf(display_, top) : 0;
    return trap.Failed() ? 0 : client;
  }

  std::optional<WindowAndAbove> StackedAbove(WindowId window) override {
    if (!display_ || !window) return std::nullopt;
    // A window above that goes meanwhile is simply not there: its error is caught here.
    X11ErrorTrap trap(display_);
    // The root's children come bottom first, so those after the window's own top level lie above
    // it. With A, B, C, D and a window inside B, the result holds B's rectangle and those of C and
    // D, as far as they are shown.
    const Window top = TopLevelOf(window);
    const auto children = ChildrenOf(display_, DefaultRootWindow(display_));
    auto it = std::find(children.begin(), children.end(), top);
    // Without a rectangle of its own the window is gone, unmapped or not drawing, and there is
    // nothing to compare the others with.
    const auto own = top && it != children.end() ? ShownRect(top) : std::nullopt;
    if (!own) return std::nullopt;
    WindowAndAbove stack{*own, {}};
    for (++it; it != children.end(); ++it)
      if (const auto rect = ShownRect(*it)) stack.above.push_back(*rect);
    return stack;
  }

  // Starts at the root's child under the point and follows the child that XTranslateCoordinates
  // reports until there is none. `skip` counts only at the root's level, not for the windows
  // further in.
  WindowId DeepestWindowAt(QPoint point, std::span<const WindowId> skip) override {
    if (!display_) return 0;
    X11ErrorTrap trap(display_);
    const Window root = DefaultRootWindow(display_);
    Window window = RootChildAt(point, skip);
    for (Window child = window; child;) {
      window = child;
      int x = 0, y = 0;
      if (!XTranslateCoordinates(display_, root, window, point.x(), point.y(), &x, &y, &child))
        break;
    }
    return trap.Failed() ? 0 : window;
  }

  // Trusts the window manager's active window first and falls back to the input focus where that
  // property is absent or names a window that has gone.
  WindowId ForegroundWindow() override {
    if (!display_) return 0;
    const Window root = DefaultRootWindow(display_);
    const auto active = ReadCardinals(display_, root, "_NET_ACTIVE_WINDOW");
    if (!active.empty() && active[0] != None && IsValidWindow(active[0])) return active[0];
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // None and PointerRoot are special focus values, not windows, and the root is no application
    // window.
    if (focus == None || focus == PointerRoot || focus == root) return 0;
    X11ErrorTrap trap(display_);
    // The focus is often on an inner window of a program, so the climb stops at the one with
    // WM_STATE and gives the client rather than the frame.
    const Window top = TopLevelOf(focus, true);
    return trap.Failed() ? 0 : top;
  }

  std::optional<QRect> WindowRect(WindowId window) override {
    const auto inside = Geometry(window);
    if (!inside) return std::nullopt;
    // Geometry measures inside the X border, so the border is added first, then the frame the
    // window manager reports. A client at (104, 130) of 800 x 600 with no border and extents 4, 4,
    // 30, 4 becomes (100, 100) of 808 x 634. Without four extents the rectangle ends at the
    // border.
    QRect rect = inside->client.adjusted(-inside->border, -inside->border, inside->border,
                                         inside->border);
    X11ErrorTrap trap(display_);
    const auto extents = ReadCardinals(display_, window, "_NET_FRAME_EXTENTS");
    if (trap.Failed()) return std::nullopt;
    if (extents.size() == 4)  // left, right, top, bottom
      rect.adjust(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]),
                  static_cast<int>(extents[1]), static_cast<int>(extents[3]));
    return rect;
  }

  std::optional<QRect> ClientRect(WindowId window) override {
    const auto inside = Geometry(window);
    if (!inside) return std::nullopt;
    return inside->client;
  }

  bool IsMaximised(WindowId window) override {
    if (!display_ || !window) return false;
    X11ErrorTrap trap(display_);
    const auto states = ReadCardinals(display_, window, "_NET_WM_STATE");
    if (trap.Failed()) return false;
    // The lookup does not create the atom: a name nobody has interned gives None and cannot be
    // among the window's states. Both directions are required, so a window maximised only in
    // height does not count.
    const auto has = [&](const char* name) {
      const Atom atom = XInternAtom(display_, name, True);
      return atom != None && std::find(states.begin(), states.end(), atom) != states.end();
    };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
  }

  std::string WindowTitle(WindowId window) override {
    if (!display_ || !window) return {};
    X11ErrorTrap trap(display_);
    // The UTF-8 title comes first; WM_NAME, whose encoding varies, is read only when that one is
    // missing. A window with neither gives an empty string.
    auto title = ReadBytes(display_, window, "_NET_WM_NAME", "UTF8_STRING");
    if (!title) title = LegacyTitle(window);
    if (trap.Failed()) return {};
    return title.value_or(std::string());
  }

  // The number is what the client itself wrote on its window; 0 stands for unknown.
  std::int64_t ProcessOf(WindowId window) override {
    if (!display_ || !window) return 0;
    X11ErrorTrap trap(display_);
    const auto pid = ReadCardinals(display_, window, "_NET_WM_PID");
    if (trap.Failed() || pid.empty()) return 0;
    return static_cast<std::int64_t>(pid.front());
  }

  bool IsValidWindow(WindowId window) override {
    if (!display_ || !window) return false;
    X11ErrorTrap trap(display_);
    XWindowAttributes attributes;
    const bool got = XGetWindowAttributes(display_, window, &attributes);
    return !trap.Failed() && got;
  }

  bool StackBelow(WindowId window, WindowId above) override {
    if (!display_ || !window || !above) return false;
    X11ErrorTrap trap(display_);
    // X restacks a window only relative to a sibling, so both are first taken up to their root
    // children. Two windows in the same top level have no order to change at this level.
    const Window ours = TopLevelOf(window), theirs = TopLevelOf(above);
    if (!ours || !theirs || ours == theirs) {
      trap.Failed();
      return false;
    }
    XWindowChanges changes{};
    changes.sibling = theirs;
    changes.stack_mode = Below;
    XConfigureWindow(display_, ours, CWSibling | CWStackMode, &changes);
    return !trap.Failed();
  }

  bool RaiseWindow(WindowId window) override {
    if (!IsValidWindow(window)) return false;
    X11ErrorTrap trap(display_);
    // The frame is raised, not the client: raising a client inside its frame would not move it
    // above other programs' windows.
    if (const Window top = TopLevelOf(window)) XRaiseWindow(display_, top);
    XFlush(display_);
    return !trap.Failed();
  }

  bool ActivateWindow(WindowId window) override {
    // This check also rules out a null display, which DefaultRootWindow below could not take.
    if (!IsValidWindow(window)) return false;
    const Window root = DefaultRootWindow(display_);
    X11ErrorTrap trap(display_);
    const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    const auto supported = ReadCardinals(display_, root, "_NET_SUPPORTED");
    // A window manager that lists the message as supported is asked to activate the window;
    // otherwise it is raised and focused directly. True means that no X error came back, not that
    // the window is already active.
    if (std::find(supported.begin(), supported.end(), active) != supported.end()) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = active;
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;  // the request comes from a pager-like tool: always honoured
      event.xclient.data.l[1] = CurrentTime;
      // Sent to the root with the substructure masks, because that is where a window manager
      // listens for such requests.
      XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    } else {
      if (const Window top = TopLevelOf(window)) XRaiseWindow(display_, top);
      // The server refuses focus to a window that is not viewable; the trap turns that error into
      // false.
      XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    }
    return !trap.Failed();
  }

 private:
  // The child of the root that holds the window (with a window manager, the frame); with
  // `application`, the nearest window on the way up that has WM_STATE when there is one. 0 when
  // the window is gone.
  Window TopLevelOf(Window window, bool application = false) {
    const Window root = DefaultRootWindow(display_);
    for (Window current = window;;) {
      if (application && HasWmState(display_, current)) return current;
      Window parent = 0;
      // A window that has gone leaves `parent` at 0, and so does the root itself, which ends the
      // climb.
      ChildrenOf(display_, current, &parent);
      if (!parent) return 0;
      if (parent == root) return current;
      current = parent;
    }
  }

  // `client` is the area inside the X border, in root coordinates; `border` is the width of the
  // line around it.
  struct Inside {
    QRect client;
    int border = 0;
  };

  std::optional<Inside> Geometry(WindowId window) {
    if (!display_ || !window) return std::nullopt;
    X11ErrorTrap trap(display_);
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated to the root instead.
    const bool got = XGetWindowAttributes(display_, window, &attributes) &&
                     XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x,
                                           &y, &child);
    if (trap.Failed() || !got) return std::nullopt;
    return Inside{QRect(x, y, attributes.width, attributes.height), attributes.border_width};
  }

  // The topmost viewable child of the root that holds the point and is not to be skipped.
  Window RootChildAt(QPoint point, std::span<const WindowId> skip) {
    const auto children = ChildrenOf(display_, DefaultRootWindow(display_));
    // Walks from the top of the stack down, so the first hit is the window seen at the point. The
    // test uses the bounding rectangle, not a window's shape.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (std::find(skip.begin(), skip.end(), *it) != skip.end()) continue;
      if (const auto rect = ShownRect(*it); rect && rect->contains(point)) return *it;
    }
    return 0;
  }

  // The rectangle, border included, of a viewable window that draws (not an InputOnly one);
  // nullopt for any other and for one that is gone.
  std::optional<QRect> ShownRect(Window window) {
    // x and y are relative to the parent, so the result is in root coordinates only for children
    // of the root. They mark the border's outer corner: a width of 100 with a border of 2 gives
    // 104.
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable ||
        a.c_class != InputOutput)
      return std::nullopt;
    return QRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
  }

  std::optional<std::string> LegacyTitle(Window window) {
    XTextProperty property{};
    if (!XGetWMName(display_, window, &property) || !property.value) return std::nullopt;
    std::optional<std::string> title;
    char** list = nullptr;
    int count = 0;
    // Negative results are errors; a positive one counts characters that could not be converted,
    // and the list is still usable. Only its first string is taken.
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success && list) {
      if (count > 0) title = list[0];
      XFreeStringList(list);
    }
    XFree(property.value);
    return title;
  }

  Display* display_;
};

}  // namespace

std::unique_ptr<WindowSource> CreateX11WindowSource() {
  return std::make_unique<X11WindowSource>();
}

}  // namespace ravelo::platform
