#include "tests/support/Display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace ravelo::test {
namespace {

// How long a server of its own may take to start on a busy machine.
constexpr int kServerStartMs = 60000;

// Held until the process ends; the kernel lets the lock go with it, also on a crash.
void HoldServer(std::string display) {
  for (char& c : display)
    if (c == '/' || c == ':') c = '_';
  const std::string path = "/tmp/ravelo-xserver" + display + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) ::flock(fd, LOCK_EX);
}

// The display number the server writes to `from` once it takes connections; empty when it
// ends or says nothing in time.
std::string ReadDisplayNumber(int from) {
  std::string number;
  pollfd watched{from, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&watched, 1, kServerStartMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char c = 0;
    const ssize_t n = ::read(from, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    if (c == '\n') return number;
    number += c;
  }
}

// Ends a server that did not start.
void EndServer(pid_t server) {
  ::kill(server, SIGTERM);
  while (::waitpid(server, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Starts an Xvfb of this process's own on a free display, which ends with the process; its
// display name, empty when none could be started (no Xvfb installed).
std::string StartOwnServer() {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec: the server writes its display number to
    // fd 3, keeps none of the test's other files (a pipe to ctest would keep the test running),
    // and is ended when the test process ends, also on a crash.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    if (quiet >= 0) {
      ::dup2(quiet, STDIN_FILENO);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
    }
    if (pipe[1] == 3)
      ::fcntl(3, F_SETFD, 0);
    else
      ::dup2(pipe[1], 3);
    ::close_range(4, ~0U, 0);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (quiet >= 0) ::close(quiet);
  ::close(pipe[1]);
  const std::string number = child > 0 ? ReadDisplayNumber(pipe[0]) : std::string();
  ::close(pipe[0]);
  if (child <= 0) return {};
  if (number.empty()) {
    EndServer(child);
    return {};
  }
  // Ended by the kernel once the process has ended, not at exit: threads of the process may
  // still hold connections to it then, and a connection that breaks ends the process with an
  // error.
  return ":" + number;
}

}  // namespace

bool HaveDisplay() {
  static const bool have = [] {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    if (const std::string own = StartOwnServer(); !own.empty())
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
