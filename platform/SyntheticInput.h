#pragma once

#include <memory>
#include <span>

#include "platform/WindowSource.h"

namespace ravelo::platform {

// The keys the scrolling capture presses in another program.
enum class SyntheticKey { kControl, kHome, kPageDown, kUp, kDown };

// How input reaches the other program: as the user's own input through XTest, to whatever
// window has the keyboard focus (or is under the pointer, for the wheel), or as events sent to
// the window itself, which some programs ignore.
enum class InputRoute { kUserInput, kWindowEvents };

// Input sent to another program's window. Through kUserInput every key is pressed only while
// the focus is in the target's top-level window (checked before each key), and every key pressed
// is released again on every path, so that no key stays down for the whole server.
class SyntheticInput {
 public:
  virtual ~SyntheticInput() = default;

  // True when the keyboard focus is in the window's top-level window.
  virtual bool HasKeyboardFocus(WindowId window) = 0;
  // Presses the keys in order and releases them in reverse order: a chord such as Ctrl+Home.
  // False when the focus left the target (nothing more is pressed) or the window is gone.
  virtual bool PressKeys(InputRoute route, WindowId target, std::span<const SyntheticKey> keys) = 0;
  // Turns the wheel by notches over the window (positive: down). Through kUserInput the
  // pointer must be over the target's top-level window; false otherwise.
  virtual bool TurnWheel(InputRoute route, WindowId target, int notches) = 0;
  // Presses and releases the left button at the screen point as the user's own input, so that
  // the control there takes the focus: only when the innermost window at the point is `control`
  // (never a window that has come over it). False otherwise, and without XTest.
  virtual bool Click(WindowId control, QPoint at) = 0;
};

// Over the shared connection; every call answers false without a display or XTest.
std::unique_ptr<SyntheticInput> CreateX11SyntheticInput();

}  // namespace ravelo::platform
