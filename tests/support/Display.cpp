#include "tests/support/Display.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <string>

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

}  // namespace

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  static const bool held = (HoldServer(display), true);
  return held;
}

}  // namespace ravelo::test
