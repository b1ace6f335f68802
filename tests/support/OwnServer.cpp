#include "tests/support/OwnServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace ravelo::test {
namespace {

// How long a server of its own may take to start on a busy machine.
constexpr int kServerStartMs = 60000;

// The line the server writes to `from` once it takes connections; empty when it ends or says
// nothing in time.
std::string ReadLine(int from) {
  std::string line;
  pollfd watched{from, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&watched, 1, kServerStartMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char c = 0;
    const ssize_t n = ::read(from, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    if (c == '\n') return line;
    line += c;
  }
}

// Ends a server that did not start.
void EndServer(pid_t server) {
  ::kill(server, SIGTERM);
  while (::waitpid(server, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string StartOwnServer(const char* const argv[]) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls that are safe between fork and exec: the server writes its line to fd 3,
    // keeps none of the test's other files (a pipe to ctest would keep the test running), and
    // is ended when the test process ends, also on a crash.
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
    ::execvp(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  if (quiet >= 0) ::close(quiet);
  ::close(pipe[1]);
  const std::string line = child > 0 ? ReadLine(pipe[0]) : std::string();
  ::close(pipe[0]);
  if (child <= 0) return {};
  if (line.empty()) EndServer(child);
  // Otherwise ended by the kernel once the process has ended, not at exit: threads of the
  // process may still hold connections to it then, and a connection that breaks ends the
  // process with an error.
  return line;
}

}  // namespace ravelo::test
