#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/Display.h"
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Under the sanitizers: the web engine's own code frees some objects with a sized delete that
// AddressSanitizer takes for a mismatch, and keeps some of its and fontconfig's memory to the
// end. Both are outside this program; everything else is still checked.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}

// The web engine wants its drawing contexts shared before the application exists, and as
// root it runs only with its sandbox switched off.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ravelo::test::UseOwnDisplayForTests();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  // The drawing contexts load the system's GL driver, which is unloaded as the process ends with
  // memory it still holds: checked at the end, that memory would count as lost, and the check
  // could not tell whose it is. Checked here, while the driver is loaded, every leak of ours
  // is still found.
  __lsan_do_leak_check();
#endif
  return result;
}
