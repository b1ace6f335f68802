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
    case SyntheticKey::kControl: return XK_Control_L;
    case SyntheticKey::kHome: return XK_Home;
    case SyntheticKey::kPageDown: return XK_Page_Down;
    case SyntheticKey::kUp: return XK_Up;
    case SyntheticKey::kDown: return XK_Down;
  }
  return NoSymbol;
}

unsigned ModifierOf(SyntheticKey key) { return key == SyntheticKey::kControl ? ControlMask : 0; }

// Keys pressed through XTest, released in reverse order when it goes, whatever happened.
class HeldKeys {
 public:
  explicit HeldKeys(Display* display) : display_(display) {}
  ~HeldKeys() {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XSync(display_, False);
  }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  void Press(KeyCode code) {
    held_.push_back(code);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
  std::vector<KeyCode> held_;
};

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

  bool PressKeys(InputRoute route, WindowId target, std::span<const SyntheticKey> keys) override {
    if (!display_) return false;
    return route == InputRoute::kUserInput ? PressThroughXTest(target, keys) : SendKeyEvents(target, keys);
  }

  bool TurnWheel(InputRoute route, WindowId target, int notches) override {
    if (!display_ || !target) return false;
    const unsigned button = notches > 0 ? Button5 : Button4;
    for (int i = 0; i < std::abs(notches); ++i) {
      if (route == InputRoute::kWindowEvents) {
        if (!SendButton(target, button)) return false;
        continue;
      }
      if (!hasXTest_ || TopOf(WindowUnderPointer()) != TopOf(target)) return false;
      XTestFakeButtonEvent(display_, button, True, CurrentTime);
      XTestFakeButtonEvent(display_, button, False, CurrentTime);
      XSync(display_, False);
    }
    return true;
  }

  bool Click(WindowId control, QPoint at) override {
    if (!display_ || !hasXTest_ || !control) return false;
    X11ErrorTrap trap(display_);
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XSync(display_, False);
    if (InnermostUnderPointer() != control) return false;
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XSync(display_, False);
    return !trap.Failed();
  }

 private:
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

  bool PressThroughXTest(WindowId target, std::span<const SyntheticKey> keys) {
    if (!hasXTest_) return false;
    HeldKeys held(display_);
    for (SyntheticKey key : keys) {
      const KeyCode code = XKeysymToKeycode(display_, KeySymOf(key));
      if (!code || !HasKeyboardFocus(target)) return false;
      held.Press(code);
    }
    return true;
  }

  bool SendKeyEvents(WindowId target, std::span<const SyntheticKey> keys) {
    X11ErrorTrap trap(display_);
    unsigned state = 0;
    std::vector<std::pair<KeyCode, unsigned>> pressed;
    for (SyntheticKey key : keys) {
      const KeyCode code = XKeysymToKeycode(display_, KeySymOf(key));
      if (!code) break;
      SendKey(target, KeyPress, code, state);
      pressed.emplace_back(code, state);
      state |= ModifierOf(key);
    }
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
      SendKey(target, KeyRelease, it->first, state);
      state = it->second;
    }
    XSync(display_, False);
    return !trap.Failed() && pressed.size() == keys.size();
  }

  void SendKey(Window target, int type, KeyCode code, unsigned state) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display_;
    event.xkey.window = target;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.time = CurrentTime;
    event.xkey.state = state;
    event.xkey.keycode = code;
    event.xkey.same_screen = True;
    XSendEvent(display_, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }

  bool SendButton(Window target, unsigned button) {
    X11ErrorTrap trap(display_);
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent event{};
      event.xbutton.type = type;
      event.xbutton.display = display_;
      event.xbutton.window = target;
      event.xbutton.root = DefaultRootWindow(display_);
      event.xbutton.time = CurrentTime;
      event.xbutton.button = button;
      event.xbutton.same_screen = True;
      XSendEvent(display_, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync(display_, False);
    return !trap.Failed();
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
};

}  // namespace

std::unique_ptr<SyntheticInput> CreateX11SyntheticInput() { return std::make_unique<X11SyntheticInput>(); }

}  // namespace ravelo::platform
