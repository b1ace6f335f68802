#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace ravelo::platform {
namespace {

// The state letter of a process in /proc ("Z" for a zombie), or "" once it is gone.
std::string ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return "";
  const auto close = line.rfind(')');
  return close == std::string::npos ? "" : line.substr(close + 2, 1);
}

TEST(StartProcess, RunsWithoutShellAndIsReaped) {
  test::TempDir dir;
  // Blanks and shell characters in an argument are only part of the name.
  const std::string out = dir.Path() + "out; echo $(id) > injected";
  int error = -1;
  const pid_t pid = StartProcess({"touch", out}, error);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(error, 0);
  test::WaitUntil([pid] { return ProcessState(pid).empty(); });
  EXPECT_EQ(ProcessState(pid), "") << "the child must not stay behind as a zombie";
  EXPECT_TRUE(std::ifstream(out).good());
}

// A child started past any reaper.
pid_t Spawn(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ), 0);
  return pid;
}

TEST(ChildReaper, ReapsEveryChildItAdopts) {
  ChildReaper reaper;
  // One that has ended before it is handed over, and some that end while it waits.
  const pid_t ended = Spawn({"true"});
  test::WaitUntil([ended] { return ProcessState(ended) == "Z"; });
  ASSERT_EQ(ProcessState(ended), "Z");
  reaper.Adopt(ended);
  std::vector<pid_t> children{ended};
  for (int i = 0; i < 5; ++i) {
    children.push_back(Spawn({"true"}));
    reaper.Adopt(children.back());
  }
  test::WaitUntil([&reaper] { return reaper.Waiting() == 0; });
  EXPECT_EQ(reaper.Waiting(), 0u);
  for (pid_t pid : children) EXPECT_EQ(ProcessState(pid), "") << pid;
}

TEST(ChildReaper, EndsWithoutWaitingForARunningChild) {
  const pid_t running = Spawn({"sleep", "600"});
  ASSERT_GT(running, 0);
  {
    ChildReaper reaper;
    reaper.Adopt(running);
    EXPECT_EQ(reaper.Waiting(), 1u);
  }
  // The reaper has gone and left the child alone: it is still ours to wait for.
  EXPECT_NE(ProcessState(running), "");
  EXPECT_NE(ProcessState(running), "Z");
  ASSERT_EQ(::kill(running, SIGKILL), 0);
  int status = 0;
  EXPECT_EQ(::waitpid(running, &status, 0), running);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(StartProcess, MissingProgramReportsTheError) {
  int error = 0;
  EXPECT_EQ(StartProcess({"/no/such/program"}, error), 0);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(StartProcess({}, error), 0);
}

}  // namespace
}  // namespace ravelo::platform
