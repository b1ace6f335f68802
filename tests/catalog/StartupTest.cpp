#include "catalog/Ravelo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "tests/support/Display.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace ravelo {
namespace {

TEST(InstanceRunningMessage, CarriesTheErrorCode) {
  EXPECT_EQ(InstanceRunningMessage(183),
            "There is an instance of Ravelo already running!\n\nL'applicativo risulta gi\xC3\xA0 in uso (183)");
}

// Runs the built program in a private home under the test display, as a user would start it.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    program_ = std::string(RAVELO_BIN_DIR) + "/Ravelo";
    ::setenv("HOME", home_.Path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_.Path() + "data").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
  }

  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  pid_t Start(const std::string& program) {
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    started_.push_back(pid);
    return pid;
  }

  static bool Running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

  // The id of a window of pid whose title matches name, waiting up to 20 seconds.
  static std::string WaitForWindow(pid_t pid, const std::string& name) {
    const std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '" + name + "' 2>/dev/null";
    for (int i = 0; i < 200; ++i) {
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[64] = {};
        const bool found = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        if (found) return std::string(line, std::strlen(line) - 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  static bool WaitForExit(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  test::TempDir home_;
  std::string program_;
  std::vector<pid_t> started_;
};

TEST_F(StartupTest, OnlyOneInstancePerExecutableName) {
  const pid_t first = Start(program_);
  ASSERT_FALSE(WaitForWindow(first, "^Ravelo 1.5.8$").empty());

  // A second start shows the error box, and ends once it is confirmed.
  const pid_t second = Start(program_);
  const std::string box = WaitForWindow(second, "^Ravelo - Errore$");
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(std::system(("xdotool windowfocus --sync " + box + " key Return").c_str()), 0);
  EXPECT_TRUE(WaitForExit(second));
  EXPECT_TRUE(Running(first));

  // The same program under another file name runs beside it.
  const std::string copy = home_.Path() + "RaveloCopy";
  std::filesystem::copy_file(program_, copy);
  const pid_t other = Start(copy);
  EXPECT_FALSE(WaitForWindow(other, "^Ravelo 1.5.8$").empty());

  // A killed instance leaves no stale guard behind.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  const pid_t again = Start(program_);
  EXPECT_FALSE(WaitForWindow(again, "^Ravelo 1.5.8$").empty());
  EXPECT_TRUE(Running(again));
}

}  // namespace
}  // namespace ravelo
