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

TEST_F(SingleInstanceTest, MissingRuntimeFolderFallsBackToAPrivateOne) {
  ::setenv("XDG_RUNTIME_DIR", (dir_.Path() + "missing").c_str(), 1);
  ::setenv("HOME", dir_.Path().c_str(), 1);
  // A name of its own: the fallback folder is the user's, shared with a Ravelo that may be running.
  SingleInstanceGuard guard("Ravelo-fallback-test");
  EXPECT_TRUE(guard.Acquired());
}

}  // namespace
}  // namespace ravelo::platform
