#pragma once

#include <string>

#include "platform/WindowSource.h"

namespace ravelo::platform {

enum class InputGrabStatus {
  kGrabbed,
  kNoDisplay,
  kAlreadyGrabbed,  // another program holds the pointer or the keyboard
  kNotViewable,     // the window is not mapped
  kFrozen,          // another program's grab has frozen the device
  kBadWindow,       // no such window
  kFailed,          // any other refusal
};

// A text for the report of a failed grab, in English.
std::string DescribeInputGrabStatus(InputGrabStatus status);

// Takes the pointer, and the keyboard when asked, for one window of ours, so that a full-screen
// pick form gets every click and key (Escape included) wherever they happen; releases both when
// it ends. The grab is made on the connection that owns the application's windows (Qt's own on
// its xcb platform, else the shared one), so the events reach the window's widget. The window's
// own cursor shows during the grab.
class InputGrab {
 public:
  InputGrab(WindowId window, bool keyboardToo);
  ~InputGrab();
  InputGrab(const InputGrab&) = delete;
  InputGrab& operator=(const InputGrab&) = delete;

  bool Held() const { return status_ == InputGrabStatus::kGrabbed; }
  InputGrabStatus Outcome() const { return status_; }

 private:
  InputGrabStatus status_ = InputGrabStatus::kNoDisplay;
  bool pointer_ = false;
  bool keyboard_ = false;
};

}  // namespace ravelo::platform
