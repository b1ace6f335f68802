#include "platform/Termination.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/WaitUntil.h"

extern char** environ;

namespace ravelo::platform {
namespace {

constexpr char kChild[] = "RAVELO_TEST_TERMINATION_CHILD";

// A run of this test program, and what it wrote to its output so far.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string said;

  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child left running by a failed check goes with it.
  ~Child() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
};

// This test program again, running only the test that starts it, which then takes the child's
// part (BeTheChild).
void StartChild(Child& child, bool hangUpIgnored) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  const ::testing::TestInfo& running = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + running.test_suite_name() + "." + running.name();
  char self[] = "/proc/self/exe";
  char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
  // The signals as a desktop starts a program, whatever this test was started with; a hang-up
  // ignored as nohup ignores it, which goes through exec.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  if (!hangUpIgnored) sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  ::setenv(kChild, "1", 1);
  const auto before = hangUpIgnored ? ::signal(SIGHUP, SIG_IGN) : SIG_ERR;
  if (::posix_spawn(&child.pid, self, &actions, &attributes, argv, environ) != 0) child.pid = -1;
  if (before != SIG_ERR) ::signal(SIGHUP, before);
  ::unsetenv(kChild);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  child.out = pipe[0];
}

// Reads what the child writes until it has said `what` (true) or the deadline has passed (false).
bool WaitToSay(Child& child, const std::string& what) {
  return test::WaitUntil([&] {
    pollfd ready{child.out, POLLIN, 0};
    char buffer[256];
    while (::poll(&ready, 1, 0) > 0) {
      const ssize_t n = ::read(child.out, buffer, sizeof buffer);
      if (n <= 0) break;
      child.said.append(buffer, static_cast<std::size_t>(n));
    }
    return child.said.find(what) != std::string::npos;
  });
}

// What the child wrote after what was read, once it has ended (or been ended).
void ReadToTheEnd(Child& child) {
  char buffer[256];
  for (ssize_t n; (n = ::read(child.out, buffer, sizeof buffer)) > 0;)
    child.said.append(buffer, static_cast<std::size_t>(n));
}

// How the child ended: the signal that ended it, 0 when something else did or it did not end.
int EndingSignal(Child& child) {
  int status = 0;
  if (!test::WaitUntil([&] { return ::waitpid(child.pid, &status, WNOHANG) == child.pid; })) return 0;
  child.pid = -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Says "ready" once the signals are caught, and on which thread each call back comes.
void BeTheChild() {
  const Qt::HANDLE gui = QThread::currentThreadId();
  ASSERT_TRUE(OnTermination([gui] {
    std::printf(QThread::currentThreadId() == gui ? "on the GUI thread\n" : "off the GUI thread\n");
    std::fflush(stdout);
  }));
  std::printf("ready\n");
  std::fflush(stdout);
  QCoreApplication::exec();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Each of the signals calls back once, on the GUI thread, and the next one, whichever it is,
// ends the program at once. A hang-up the program was started to ignore stays ignored.
TEST(Termination, EachSignalCallsBackOnceOnTheGuiThreadAndTheNextEndsTheProgram) {
  if (std::getenv(kChild)) {
    BeTheChild();
    return;
  }
  const struct {
    const char* what;
    bool hangUpIgnored;
    std::vector<int> sent;
    int next;
  } cases[] = {{"SIGTERM", false, {SIGTERM}, SIGINT},
               {"SIGINT", false, {SIGINT}, SIGHUP},
               {"SIGHUP", false, {SIGHUP}, SIGTERM},
               {"SIGHUP ignored by nohup", true, {SIGHUP, SIGTERM}, SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Child child;
    StartChild(child, c.hangUpIgnored);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(WaitToSay(child, "ready\n")) << "the child never caught the signals: " << child.said;
    for (int signal : c.sent) ::kill(child.pid, signal);
    EXPECT_TRUE(WaitToSay(child, "on the GUI thread\n")) << "no call back: " << child.said;
    ::kill(child.pid, c.next);
    EXPECT_EQ(EndingSignal(child), c.next) << child.said;
    if (child.pid > 0) return;  // did not end: the rest would wait on it
    ReadToTheEnd(child);
    EXPECT_EQ(Count(child.said, "GUI thread"), 1u) << child.said;
  }
}

}  // namespace
}  // namespace ravelo::platform
