#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/Display.h"

// Test programs of widgets and painting need one application object for the whole run.
// Without an explicit QT_QPA_PLATFORM it is offscreen, also when CTest lists the tests, unless
// the tests run on the test display (RAVELO_TEST_ON_DISPLAY) and there is one.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ravelo::test::UseOwnDisplayForTests();
  const bool onDisplay = qEnvironmentVariableIsSet("RAVELO_TEST_ON_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", onDisplay ? "xcb" : "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
