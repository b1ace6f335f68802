/*
 * Translates X11 input into the numbers of Windows input messages and virtual keys. Keysyms map
 * without any state, while MouseMessages remembers the last press and KeyFlags the keys held down,
 * so each object must be given its events in the order they happened. A keysym or button without a
 * counterpart gives 0.
 */
#include "platform/InputHook.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <map>

namespace ravelo::platform {

namespace {

// Windows sends a double click when the second press comes within the double-click time and
// inside a 4 by 4 pixel box around the first.
constexpr unsigned long kDoubleClickMs = 500;
constexpr int kDoubleClickSlack = 2;
constexpr std::uint32_t kWheel = 522;

// The down message of buttons 1 (left), 2 (middle) and 3 (right); up is down + 1, double
// click down + 2.
std::uint32_t DownMessage(unsigned button) {
  switch (button) {
    case 1: return 513;
    case 2: return 519;
    case 3: return 516;
    default: return 0;
  }
}

bool IsWheel(unsigned button) { return button >= 4 && button <= 7; }

// Holds the keysyms that no range in VirtualKeyOfKeysym covers; the left and right Shift, Control
// and Alt keys share one code per pair.
const std::map<unsigned long, std::uint32_t>& KeysymTable() {
  static const std::map<unsigned long, std::uint32_t> table = {
      {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D},
      {XK_KP_Enter, 0x0D}, {XK_Shift_L, 0x10}, {XK_Shift_R, 0x10}, {XK_Control_L, 0x11},
      {XK_Control_R, 0x11}, {XK_Alt_L, 0x12}, {XK_Alt_R, 0x12}, {XK_ISO_Level3_Shift, 0x12},
      {XK_Pause, 0x13}, {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B}, {XK_space, 0x20},
      {XK_Prior, 0x21}, {XK_Next, 0x22}, {XK_End, 0x23}, {XK_Home, 0x24}, {XK_Left, 0x25},
      {XK_Up, 0x26}, {XK_Right, 0x27}, {XK_Down, 0x28}, {XK_Print, 0x2C}, {XK_Insert, 0x2D},
      {XK_Delete, 0x2E}, {XK_Super_L, 0x5B}, {XK_Super_R, 0x5C}, {XK_Menu, 0x5D},
      {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Subtract, 0x6D},
      {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F}, {XK_Num_Lock, 0x90},
      {XK_Scroll_Lock, 0x91}, {XK_semicolon, 0xBA}, {XK_equal, 0xBB}, {XK_comma, 0xBC},
      {XK_minus, 0xBD}, {XK_period, 0xBE}, {XK_slash, 0xBF}, {XK_grave, 0xC0},
      {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bracketright, 0xDD},
      {XK_apostrophe, 0xDE}, {XK_less, 0xE2},
  };
  return table;
}

}  // namespace

std::uint32_t VirtualKeyOfKeysym(unsigned long keysym) {
  // Offsets within a range carry over: XK_c gives 'A' + 2, the same as XK_C, while XK_KP_5 gives
  // 0x65 and XK_F5 gives 0x74.
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint32_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint32_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint32_t>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<std::uint32_t>(0x60 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint32_t>(0x70 + (keysym - XK_F1));
  const auto found = KeysymTable().find(keysym);
  return found == KeysymTable().end() ? 0 : found->second;
}

std::uint32_t MouseMessages::Press(unsigned button, unsigned long timeMs, int x, int y) {
  if (IsWheel(button)) return kWheel;
  const std::uint32_t down = DownMessage(button);
  if (down == 0) return 0;
  // Left presses at (100, 100) at time 1000 and at (102, 99) at time 1400 give 513, then 515; at
  // time 1501 the second would be 513 again. A wheel step has returned above, so one between two
  // clicks does not part them.
  const bool doubleClick = button == lastButton_ && timeMs - lastTime_ <= kDoubleClickMs &&
                           std::abs(x - lastX_) <= kDoubleClickSlack &&
                           std::abs(y - lastY_) <= kDoubleClickSlack;
  // After a double click the next press starts a new pair.
  lastButton_ = doubleClick ? 0 : button;
  lastTime_ = timeMs;
  lastX_ = x;
  lastY_ = y;
  return doubleClick ? down + 2 : down;
}

std::uint32_t MouseMessages::Release(unsigned button) const {
  const std::uint32_t down = DownMessage(button);
  return down == 0 ? 0 : down + 1;
}

std::uint32_t KeyFlags::Press(unsigned keycode) {
  // The bitset's operator[] does not check its index, so a keycode past 255 must stop here.
  if (keycode >= down_.size()) return 0;
  const bool wasDown = down_[keycode];
  down_[keycode] = true;
  return wasDown ? kKeyWasDownBit : 0;
}

// Both bits are set even when no press was seen, as for a key already held when the watching
// began.
std::uint32_t KeyFlags::Release(unsigned keycode) {
  if (keycode < down_.size()) down_[keycode] = false;
  return kKeyReleasedBit | kKeyWasDownBit;
}

}  // namespace ravelo::platform
