#include "platform/SyntheticInput.h"

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <vector>

#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

KeySym KeySymOf(SyntheticKey key) {
  switch (key) {
    case SyntheticKey::kHome: return XK_Home;
    case SyntheticKey::kPageUp: return XK_Page_Up;
    case SyntheticKey::kPageDown: return XK_Page_Down;
    case SyntheticKey::kUp: return XK_Up;
    case SyntheticKey::kDown: return XK_Down;
  }
  return NoSymbol;
}

class X11SyntheticInput : public SyntheticInput {
 public:
  X11SyntheticInput() : display_(SharedDisplay()) {
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest_ = display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
  }

  bool HasKeyboardFocus(WindowId window) override {
    if (!display_ || !window) return false;
    X11ErrorTrap trap(display_);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == PointerRoot) focus = WindowUnderPointer();
    const bool same = focus != None && TopOf(focus) == TopOf(window) && TopOf(window) != 0;
    return !trap.Failed() && same;
  }

  bool PressKey(WindowId target, SyntheticKey key) override {
    if (!display_ || !hasXTest_) return false;
    const KeyCode code = XKeysymToKeycode(display_, KeySymOf(key));
    if (!code || !HasKeyboardFocus(target)) return false;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    return true;
  }

  bool TurnWheel(WindowId control, QPoint at, int notches) override {
    if (!PointAt(control, at)) return false;
    const unsigned button = notches > 0 ? Button5 : Button4;
    for (int i = 0; i < std::abs(notches); ++i) {
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    XSync(display_, False);
    return true;
  }

  // A passive grab of the key on the root window: its presses come to this connection, whatever
  // window has the focus, with any modifiers. Where another program holds the key with some
  // modifiers (a window manager's binding), the grab with any of them is refused: the key is then
  // grabbed with each set of modifiers on its own, so that the plain key is still caught, and
  // with those the other program holds it is seen by looking whether it is down.
  void CatchEscape(bool on) override {
    if (!display_ || on == (escape_ != 0)) return;
    const Window root = DefaultRootWindow(display_);
    if (on) {
      escape_ = XKeysymToKeycode(display_, XK_Escape);
      escapePressed_ = false;
      if (!escape_) return;
      everyModifier_ = Grab(AnyModifier);
      if (everyModifier_) {
        grabbed_.push_back(AnyModifier);
        return;
      }
      for (unsigned modifiers = 0; modifiers <= kAllModifiers; ++modifiers)
        if (Grab(modifiers)) grabbed_.push_back(modifiers);
      return;
    }
    if (!grabbed_.empty()) {
      X11ErrorTrap trap(display_);
      for (const unsigned modifiers : grabbed_) XUngrabKey(display_, escape_, modifiers, root);
      trap.Failed();
      DrainEscape();
    }
    escape_ = 0;
    grabbed_.clear();
    everyModifier_ = false;
  }

  bool EscapePressed() override {
    if (!display_ || !escape_) return false;
    if (!grabbed_.empty()) {
      XSync(display_, False);
      escapePressed_ = DrainEscape() || escapePressed_;
    }
    if (!everyModifier_) {
      char keys[32];
      XQueryKeymap(display_, keys);
      escapePressed_ = escapePressed_ || (keys[escape_ / 8] & (1 << (escape_ % 8))) != 0;
    }
    return escapePressed_;
  }

 private:
  // Takes the caught key's events off the queue; true when a press was among them.
  bool DrainEscape() {
    const auto isEscape = [](Display*, XEvent* event, XPointer code) -> Bool {
      return (event->type == KeyPress || event->type == KeyRelease) &&
             event->xkey.keycode == *reinterpret_cast<const KeyCode*>(code);
    };
    bool pressed = false;
    XEvent event;
    while (XCheckIfEvent(display_, &event, isEscape, reinterpret_cast<XPointer>(&escape_)))
      pressed = pressed || event.type == KeyPress;
    return pressed;
  }

  // Every set of the eight modifier bits (Shift, Lock, Control, Mod1 to Mod5).
  static constexpr unsigned kAllModifiers = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask |
                                            Mod4Mask | Mod5Mask;

  // The caught key grabbed with the modifiers; false when another program holds it so.
  bool Grab(unsigned modifiers) {
    X11ErrorTrap trap(display_);
    XGrabKey(display_, escape_, modifiers, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    return !trap.Failed();
  }

  // Brings the pointer to the point (where the user may have moved it away from); true when the
  // innermost window there is the control.
  bool PointAt(WindowId control, QPoint at) {
    if (!display_ || !hasXTest_ || !control) return false;
    X11ErrorTrap trap(display_);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    if (QPoint(x, y) != at) {
      XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
      XSync(display_, False);
    }
    return InnermostUnderPointer() == control && !trap.Failed();
  }

  // The window the server gives the pointer's events to: the innermost one that holds it.
  Window InnermostUnderPointer() {
    Window window = DefaultRootWindow(display_);
    for (;;) {
      Window root = 0, child = 0;
      int x = 0, y = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      if (!XQueryPointer(display_, window, &root, &child, &x, &y, &wx, &wy, &mask) || child == None) return window;
      window = child;
    }
  }

  Window WindowUnderPointer() {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    return child;
  }

  // The child of the root that holds the window; 0 when it is gone or is the root.
  Window TopOf(Window window) {
    const Window root = DefaultRootWindow(display_);
    for (Window current = window; current && current != root;) {
      Window up = 0, rootReturn = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, current, &rootReturn, &up, &children, &count)) return 0;
      if (children) XFree(children);
      if (up == root) return current;
      current = up;
    }
    return 0;
  }

  Display* display_;
  bool hasXTest_ = false;
  KeyCode escape_ = 0;  // the key caught, 0 when not
  std::vector<unsigned> grabbed_;  // the sets of modifiers it is grabbed with
  bool everyModifier_ = false;     // grabbed with any modifiers at once
  bool escapePressed_ = false;
};

}  // namespace

std::unique_ptr<SyntheticInput> CreateX11SyntheticInput() { return std::make_unique<X11SyntheticInput>(); }

}  // namespace ravelo::platform
