#include "platform/InputGrab.h"

#include <QGuiApplication>

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xlib.h>

#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

// The connection whose clients' windows we grab for: Qt's when it runs on X11.
Display* ApplicationDisplay() {
  if (auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (Display* display = app->display()) return display;
  return SharedDisplay();
}

InputGrabStatus StatusOf(int result) {
  switch (result) {
    case GrabSuccess: return InputGrabStatus::kGrabbed;
    case AlreadyGrabbed: return InputGrabStatus::kAlreadyGrabbed;
    case GrabNotViewable: return InputGrabStatus::kNotViewable;
    case GrabFrozen: return InputGrabStatus::kFrozen;
    default: return InputGrabStatus::kFailed;
  }
}

}  // namespace

std::string DescribeInputGrabStatus(InputGrabStatus status) {
  switch (status) {
    case InputGrabStatus::kGrabbed: return "The pointer and keyboard are held.";
    case InputGrabStatus::kNoDisplay: return "There is no X display to grab the pointer from.";
    case InputGrabStatus::kAlreadyGrabbed:
      return "Another program holds the pointer or the keyboard.";
    case InputGrabStatus::kNotViewable: return "The pick window is not shown.";
    case InputGrabStatus::kFrozen: return "Another program has frozen the pointer or the keyboard.";
    case InputGrabStatus::kBadWindow: return "The pick window does not exist.";
    case InputGrabStatus::kFailed: break;
  }
  return "The X server refused to grab the pointer or the keyboard.";
}

namespace {

class X11InputGrab final : public InputGrab {
 public:
  X11InputGrab(WindowId window, bool keyboardToo);
  ~X11InputGrab() override;
  X11InputGrab(const X11InputGrab&) = delete;
  X11InputGrab& operator=(const X11InputGrab&) = delete;

  InputGrabStatus Outcome() const override { return status_; }

 private:
  InputGrabStatus status_ = InputGrabStatus::kNoDisplay;
  bool pointer_ = false;
  bool keyboard_ = false;
};

X11InputGrab::X11InputGrab(WindowId window, bool keyboardToo) {
  Display* display = ApplicationDisplay();
  if (!display) return;
  const unsigned events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // Xlib answers GrabSuccess for a request that failed with an error, so the trap decides.
  X11ErrorTrap trap(display);
  int result = XGrabPointer(display, window, True, events, GrabModeAsync, GrabModeAsync, None,
                            None, CurrentTime);
  if (trap.Failed()) result = -1;
  pointer_ = result == GrabSuccess;
  if (pointer_ && keyboardToo) {
    result = XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (trap.Failed()) result = -1;
    keyboard_ = result == GrabSuccess;
  }
  status_ = trap.ErrorCode() == BadWindow ? InputGrabStatus::kBadWindow : StatusOf(result);
  if (!Held() && pointer_) {
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    pointer_ = false;
  }
}

X11InputGrab::~X11InputGrab() {
  if (!pointer_ && !keyboard_) return;
  Display* display = ApplicationDisplay();
  if (keyboard_) XUngrabKeyboard(display, CurrentTime);
  if (pointer_) XUngrabPointer(display, CurrentTime);
  XSync(display, False);
}

}  // namespace

std::unique_ptr<InputGrab> GrabX11Input(WindowId window, bool keyboardToo) {
  return std::make_unique<X11InputGrab>(window, keyboardToo);
}

}  // namespace ravelo::platform
