#pragma once

#include <memory>

#include "platform/WindowSource.h"

namespace ravelo::platform {

// The keys the scrolling capture presses in another program.
enum class SyntheticKey { kHome, kPageUp, kPageDown, kUp, kDown };

// Input given to another program's window as the user's own input (XTest). A key goes to
// whatever has the keyboard focus, so it is pressed only while the focus is in the target's
// top-level window, and released again on every path; the wheel goes to the window under the
// pointer, so it is turned only while the innermost window there is the control meant, never a
// window that has come over it. No button is ever pressed: a click would press what it lands on.
class SyntheticInput {
 public:
  virtual ~SyntheticInput() = default;

  // True when the keyboard focus is in the window's top-level window.
  virtual bool HasKeyboardFocus(WindowId window) = 0;
  // Presses and releases the key. False when the focus is not in the target's top-level window
  // (nothing is pressed) or the window is gone.
  virtual bool PressKey(WindowId target, SyntheticKey key) = 0;
  // Turns the wheel by notches (positive: down, towards the end) with the pointer at the screen
  // point, where it is brought back when the user has moved it: the control there scrolls as
  // under the user's own wheel, without a click, a key or the focus. False, and no notch, when
  // the innermost window at the point is not `control`.
  virtual bool TurnWheel(WindowId control, QPoint at, int notches) = 0;
  // While caught (on), Escape pressed by the user goes to us, not to the program that has the
  // focus; off gives it back.
  virtual void CatchEscape(bool on) = 0;
  // True once the user has pressed Escape while it was caught.
  virtual bool EscapePressed() = 0;
};

// Over the shared connection; every call answers false without a display or XTest.
std::unique_ptr<SyntheticInput> CreateX11SyntheticInput();

}  // namespace ravelo::platform
