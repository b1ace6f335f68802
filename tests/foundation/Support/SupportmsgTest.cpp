/*
 * Checks that FormatArgs leaves an argument's own placeholder alone but fills a later one it
 * brings in.
 */
#include "foundation/Support/Supportmsg.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(FormatArgs, FillsEachPlaceholderInOnePass) {
  EXPECT_EQ(FormatArgs("{0} e {1}", {"{0}", "b"}), "{0} e b");
  EXPECT_EQ(FormatArgs("{0} e {1}", {"{1}", "b"}), "b e b");
  EXPECT_EQ(FormatArgs("{0}", {}), "{0}");
}

}  // namespace
}  // namespace ravelo
