#include <QApplication>
#include <gtest/gtest.h>

// Test programs of widgets and painting need one application object for the whole run.
// Without an explicit QT_QPA_PLATFORM it is offscreen, also when CTest lists the tests.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
