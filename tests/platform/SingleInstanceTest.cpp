#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TempDir.h"

namespace ravelo::platform {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }
  test::TempDir dir_;
};

TEST_F(SingleInstanceTest, SecondGuardOfTheSameNameFails) {
  SingleInstanceGuard first("Ravelo");
  ASSERT_TRUE(first.Acquired());
  EXPECT_EQ(first.LockPath(), dir_.Path() + "/Morvanta.Ravelo");

  SingleInstanceGuard second("Ravelo");
  EXPECT_FALSE(second.Acquired());
  EXPECT_EQ(second.ErrorCode(), SingleInstanceGuard::kAlreadyRunning);

  SingleInstanceGuard other("Ravelo-copy");
  EXPECT_TRUE(other.Acquired());

  first.Release();
  SingleInstanceGuard third("Ravelo");
  EXPECT_TRUE(third.Acquired());
}

// A runtime folder where no file can be made is no other instance: the failure names the lock
// file and the system's reason.
TEST_F(SingleInstanceTest, ALockThatCannotBeMadeIsNoRunningInstance) {
  ::setenv("XDG_RUNTIME_DIR", "/sys", 1);  // no one may create files there, root included
  SingleInstanceGuard guard("Ravelo");
  EXPECT_FALSE(guard.Acquired());
  EXPECT_FALSE(guard.AlreadyRunning());
  EXPECT_EQ(guard.FailureText(), "Cannot create file \"/sys/Morvanta.Ravelo\". Permission denied");

  ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
  SingleInstanceGuard first("Ravelo"), second("Ravelo");
  EXPECT_TRUE(second.AlreadyRunning());
  EXPECT_EQ(second.FailureText(), "");
}

TEST_F(SingleInstanceTest, MissingRuntimeFolderFallsBackToAPrivateOne) {
  ::setenv("XDG_RUNTIME_DIR", (dir_.Path() + "missing").c_str(), 1);
  ::setenv("HOME", dir_.Path().c_str(), 1);
  // A name of its own: the fallback folder is the user's, shared with a Ravelo that may be running.
  SingleInstanceGuard guard("Ravelo-fallback-test");
  EXPECT_TRUE(guard.Acquired());
}

}  // namespace
}  // namespace ravelo::platform
