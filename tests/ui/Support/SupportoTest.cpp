/*
 * Pins the names that give a shell image list, case included, and the wording of a system error
 * message.
 */
#include "ui/Support/Supporto.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(ShellImageList, OnlyTheTwoKnownNames) {
  EXPECT_EQ(CreateShellImageList("LARGE")->IconSize(), 32);
  EXPECT_EQ(CreateShellImageList("SMALL")->IconSize(), 16);
  EXPECT_EQ(CreateShellImageList("large"), nullptr);
}

TEST(SystemErrorMessage, NamesWhatFailedAndWhy) {
  // Error 2 is ENOENT on Linux.
  EXPECT_EQ(SystemErrorMessage("/no/such", 2), "Trying to open \"/no/such\"\r\nNo such file or directory");
}

}  // namespace
}  // namespace ravelo
