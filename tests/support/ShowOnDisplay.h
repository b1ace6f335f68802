#pragma once

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/EventPump.h"

namespace ravelo::test {

// Shows window at 900 x 700 in the display's top left corner and waits until it is on screen.
inline ::testing::AssertionResult ShownInTheCorner(QWidget& window) {
  window.resize(900, 700);
  window.move(0, 0);
  window.show();
  if (!PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
    return ::testing::AssertionFailure() << "the window was never shown on the display";
  return ::testing::AssertionSuccess();
}

// Gives a window shown by ShownInTheCorner the keyboard. Without a window manager the keys go to
// the window under the pointer.
inline ::testing::AssertionResult GivenTheKeyboard(QWidget& window) {
  if (std::system("xdotool mousemove 450 350") != 0) return ::testing::AssertionFailure() << "xdotool failed";
  window.activateWindow();
  if (!PumpUntil([&] { return window.isActiveWindow(); }))
    return ::testing::AssertionFailure() << "the window never got the focus";
  return ::testing::AssertionSuccess();
}

}  // namespace ravelo::test
