#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/Display.h"
#include "tests/support/OwnSessionBus.h"

// The pick forms are real X windows that take the pointer: with a display the tests run the
// application on it (xcb), without one offscreen, where the X11 tests skip themselves. With a
// display they get a session bus of their own too.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ravelo::test::UseOwnDisplayForTests();
  // The scrolling capture reaches other programs' views through the desktop's accessibility bus.
  if (!GTEST_FLAG_GET(list_tests) && !qEnvironmentVariableIsEmpty("DISPLAY")) ravelo::test::StartOwnSessionBus();
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
