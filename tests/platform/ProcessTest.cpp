#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <signal.h>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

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

TEST(StartProcess, MissingProgramReportsTheError) {
  int error = 0;
  EXPECT_EQ(StartProcess({"/no/such/program"}, error), 0);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(StartProcess({}, error), 0);
}

}  // namespace
}  // namespace ravelo::platform
