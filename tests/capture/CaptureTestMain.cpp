#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/Display.h"

// The pick forms are real X windows that take the pointer: with a display the tests run the
// application on it (xcb), without one offscreen, where the X11 tests skip themselves.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ravelo::test::UseOwnDisplayForTests();
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
