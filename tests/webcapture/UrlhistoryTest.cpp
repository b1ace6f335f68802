#include "webcapture/Urlhistory.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using Items = std::vector<std::string>;

TEST(UrlHistory, LoadsSortedWithoutRepeatsOrBlanks) {
  test::TempDir dir;
  TUrlHistory history(dir.Write("TypedHistory.txt", "http://b/\r\n\r\nhttp://a/\n  http://b/  \nhttp://c/\n"));
  history.Load();
  EXPECT_EQ(history.Items(), (Items{"http://a/", "http://b/", "http://c/"}));
}

TEST(UrlHistory, AddKeepsTheFileSortedAndLeavesItAloneForAKnownAddress) {
  test::TempDir dir;
  TUrlHistory history(dir.Path() + "TypedHistory.txt");
  history.Load();  // no file: empty
  EXPECT_TRUE(history.Add("http://zeta/"));
  EXPECT_TRUE(history.Add("http://alpha/"));
  EXPECT_FALSE(history.Add("http://zeta/"));
  EXPECT_FALSE(history.Add("   "));
  EXPECT_EQ(dir.Read("TypedHistory.txt"), "http://alpha/\nhttp://zeta/\n");
  history.Clear();
  EXPECT_EQ(dir.Read("TypedHistory.txt"), "");
  TUrlHistory reread(history.FileName());
  reread.Load();
  EXPECT_TRUE(reread.Items().empty());
}

TEST(UrlHistory, IsCapped) {
  test::TempDir dir;
  std::string lines;
  for (std::size_t i = 0; i < TUrlHistory::kMaxUrlHistory + 20; ++i) lines += "http://h" + std::to_string(1000 + i) + "/\n";
  TUrlHistory history(dir.Write("TypedHistory.txt", lines));
  history.Load();
  EXPECT_EQ(history.Items().size(), TUrlHistory::kMaxUrlHistory);
  EXPECT_FALSE(history.Add("http://new/"));
  EXPECT_EQ(history.Items().size(), TUrlHistory::kMaxUrlHistory);
}

}  // namespace
}  // namespace ravelo
