#pragma once

#include <memory>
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

// Holds the pointer, and the keyboard when asked, for one window of ours, so that a full-screen
// pick form gets every click and key (Escape included) wherever they happen; releases both when
// it goes.
class InputGrab {
 public:
  virtual ~InputGrab() = default;
  virtual InputGrabStatus Outcome() const = 0;
  bool Held() const { return Outcome() == InputGrabStatus::kGrabbed; }
};

// The grab is made on the connection that owns the application's windows (Qt's own on its xcb
// platform, else the shared one), so the events reach the window's widget. The window's own
// cursor shows during the grab.
std::unique_ptr<InputGrab> GrabX11Input(WindowId window, bool keyboardToo);

}  // namespace ravelo::platform
