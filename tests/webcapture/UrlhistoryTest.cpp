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

// Two windows share the file: each adds to what the file holds, none brings back what another
// cleared; the list has no cap.
TEST(UrlHistory, WindowsSharingTheFileKeepEachOthersAddressesAndClearing) {
  test::TempDir dir;
  std::string lines;
  for (int i = 0; i < 600; ++i) lines += "http://h" + std::to_string(1000 + i) + "/\n";
  const std::string file = dir.Write("TypedHistory.txt", lines);
  TUrlHistory first(file), second(file);
  first.Load();
  second.Load();
  EXPECT_TRUE(first.Add("http://one/"));
  EXPECT_TRUE(second.Add("http://two/"));
  EXPECT_EQ(second.Items().size(), 602u);
  EXPECT_NE(dir.Read("TypedHistory.txt").find("http://one/\n"), std::string::npos);
  first.Clear();
  EXPECT_TRUE(second.Add("http://three/"));
  EXPECT_EQ(dir.Read("TypedHistory.txt"), "http://three/\n");
  EXPECT_EQ(second.Items(), (Items{"http://three/"}));
  // A window that learns of another's address through its own add shows it too.
  EXPECT_TRUE(first.Add("http://three/"));
  EXPECT_EQ(first.Items(), (Items{"http://three/"}));
}

// A damaged line far longer than any address is no entry: dropped when read, gone from the file
// at the next save; an address typed that long is not kept.
TEST(UrlHistory, AddressesLongerThanTheBoundAreNotKept) {
  test::TempDir dir;
  const std::string damaged(20 * TUrlHistory::kMaxUrlLength, 'x');
  const std::string longest = "http://a/" + std::string(TUrlHistory::kMaxUrlLength - 9, 'y');
  TUrlHistory history(dir.Write("TypedHistory.txt", "http://b/\n" + damaged + "\n" + longest + "\n"));
  history.Load();
  EXPECT_EQ(history.Items(), (Items{longest, "http://b/"}));
  EXPECT_FALSE(history.Add(longest + "z"));
  EXPECT_TRUE(history.Add("http://c/"));
  EXPECT_EQ(dir.Read("TypedHistory.txt"), longest + "\nhttp://b/\nhttp://c/\n");
}

}  // namespace
}  // namespace ravelo
