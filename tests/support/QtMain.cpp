#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Test programs of widgets and painting need one application object for the whole run.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // CTest lists the tests without the tests' environment; without an X server the listing
  // runs offscreen as the tests themselves do.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
