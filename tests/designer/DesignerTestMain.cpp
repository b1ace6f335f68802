#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/Display.h"

// The main window's layer test shows a real X window and reads its pixels from the server:
// with a display the tests run the application on it (xcb), without one offscreen, where that
// test skips itself.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ravelo::test::UseOwnDisplayForTests();
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

// A main window shown on the X server makes the D-Bus library keep a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
