#include "foundation/AtomicFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

int EntriesIn(const std::string& folder) {
  int n = 0;
  DIR* d = ::opendir(folder.c_str());
  while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
  ::closedir(d);
  return n;
}

TEST(WriteFileAtomically, ReplacesKeepsModeAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.Write("file", "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(path, "new contents"));
  std::string back;
  ASSERT_TRUE(ReadWholeFile(path, back));
  EXPECT_EQ(back, "new contents");
  struct stat st {};
  ::stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(WriteFileAtomically, FailureLeavesTheOldFileWhole) {
  test::TempDir dir;
  const std::string path = dir.Write("sub/file", "old");
  ::chmod((dir.Path() + "sub").c_str(), 0500);
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  EXPECT_FALSE(WriteFileAtomically(path, "new"));
  EXPECT_EQ(dir.Read("sub/file"), "old");
  ::chmod((dir.Path() + "sub").c_str(), 0700);
}

TEST(WriteFileAtomically, TargetThatIsAFolderFails) {
  test::TempDir dir;
  dir.Write("folder/inside", "x");
  EXPECT_FALSE(WriteFileAtomically(dir.Path() + "folder", "data"));
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
  std::string out;
  EXPECT_FALSE(ReadWholeFile(dir.Path() + "folder", out));
}

TEST(AtomicWriteLeftover, OnlyTheTemporaryNamesOfAnInterruptedWrite) {
  const struct {
    std::string_view name;
    bool leftover;
  } cases[] = {
      {"Capture_4.bmp.tmpAb12Cd", true}, {"Ravelo.ini.tmp0aZ9xQ", true},  {"s.tmpZZZZZZ", true},
      {".tmpABCDEF", false},             {"Capture_4.bmp.tmp", false},    {"Capture_4.bmp", false},
      {"x.tmpABCDE", false},             {"x.tmpABCDEFG", false},         {"x.tmpAB-CDE", false},
      {"x.TMPABCDEF", false},            {"x.tmpABCDEF.bmp", false},      {"x.tmp ABCDE", false},
      {"x.tmpABC\xC3\xA9" "D", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAtomicWriteLeftover(c.name), c.leftover) << c.name;
}

TEST(AtomicWriteLeftover, RemovalTakesOnlyLeftoverFilesAndFollowsNoLink) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const std::string root = dir.Path() + "data/";
  const std::string outside = dir.Write("outside/kept.tmpABCDEF", "not ours to judge");
  const std::vector<std::string> gone = {dir.Write("data/Capture_4.bmp.tmpAb12Cd", "half"),
                                         dir.Write("data/Config/Morvanta/Ravelo.ini.tmpQ1w2E3", "half")};
  const std::vector<std::string> kept = {dir.Write("data/Capture_4.bmp", "whole"),
                                         dir.Write("data/Capture_4.bmp.tmp", "user's"),
                                         dir.Write("data/x.tmpABCDEFG", "user's")};
  fs::create_directories(root + "folder.tmpABCDEF");
  fs::create_symlink(outside, root + "link.tmpABCDEF");
  fs::create_directory_symlink(dir.Path() + "outside", root + "linked");

  RemoveAtomicWriteLeftovers(root, false);
  EXPECT_FALSE(fs::exists(gone[0]));
  EXPECT_TRUE(fs::exists(gone[1])) << "sub-folders only when recursive";
  RemoveAtomicWriteLeftovers(root, true);
  EXPECT_FALSE(fs::exists(gone[1]));
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(root + "folder.tmpABCDEF"));
  EXPECT_TRUE(fs::is_symlink(root + "link.tmpABCDEF"));
  EXPECT_TRUE(fs::exists(outside));
  RemoveAtomicWriteLeftovers(dir.Path() + "missing/", true);
}

}  // namespace
}  // namespace ravelo
