#include "tests/support/Display.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <string>

#include "tests/support/OwnServer.h"

namespace ravelo::test {
namespace {

// Held until the process ends; the kernel lets the lock go with it, also on a crash.
void HoldServer(std::string display) {
  for (char& c : display)
    if (c == '/' || c == ':') c = '_';
  const std::string path = "/tmp/ravelo-xserver" + display + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) ::flock(fd, LOCK_EX);
}

// An Xvfb of this process's own on a free display; its display name, empty when none could be
// started (no Xvfb installed).
std::string StartOwnXServer() {
  const char* const argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", nullptr};
  const std::string number = StartOwnServer(argv);
  return number.empty() ? number : ":" + number;
}

}  // namespace

bool HaveDisplay() {
  static const bool have = [] {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    if (const std::string own = StartOwnXServer(); !own.empty())
      ::setenv("DISPLAY", own.c_str(), 1);
    else
      HoldServer(display);
    return true;
  }();
  return have;
}

void UseOwnDisplayForTests() {
  if (!GTEST_FLAG_GET(list_tests)) HaveDisplay();
}

}  // namespace ravelo::test
