/*
 * Checks name splitting, mask matching, folder listings, data folders, date texts and byte
 * comparison, using real files wherever the disk matters. Tests that need files make a TempDir
 * first and build expected paths by appending names to Path(), which therefore has to end in a
 * slash. Two tests also change state outside their own folder: one sets XDG_DATA_HOME, the other
 * sets the user data folder and the clock, and each resets it before it ends.
 */
#include "foundation/Support/Supportfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Clock.h"
#include "foundation/Sharedmodule.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Sorts a copy of the texts, so that no test depends on the order in which a folder is read. The
// order is by byte: capitals come before small letters, so "Two.SCL" precedes "one.scl".
std::vector<std::string> Sorted(const TStringList& list) {
  auto v = list.Texts();
  std::sort(v.begin(), v.end());
  return v;
}

TEST(FileNameParts, ExtensionFromTheLastDotOfTheName) {
  EXPECT_EQ(FileNameWithoutExt("/a/b.c/Capture_12.png"), "Capture_12");
  EXPECT_EQ(FileNameWithoutExt("/a/b.c/README"), "README");
  EXPECT_EQ(FileNameWithoutExt("archive.tar.gz"), "archive.tar");
  // The only dot is in the folder name "b.c", which must not be taken for the start of an
  // extension.
  EXPECT_EQ(ExtractFileExt("/a/b.c/name"), "");
  EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
}

// "*.*" also matches "README", which has no dot, while "?" stands for exactly one character, so
// "Capture_17.bmp" fails where "Capture_7.bmp" matches.
TEST(MatchesMask, WindowsStyleWildcardsWithoutCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"Mask1.PNG", "*.png", true},  {"mask1.png", "*.PNG", true},  {"mask1.png.bak", "*.png", false},
      {"README", "*.*", true},       {"a.b", "*.*", true},          {"Capture_7.bmp", "Capture_?.bmp", true},
      {"Capture_17.bmp", "Capture_?.bmp", false}, {".", "*", true}, {"x", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(ListFiles, ListsMatchesWithoutTouchingTheCurrentFolder) {
  test::TempDir dir;
  dir.Write("one.scl", "1");
  dir.Write("Two.SCL", "2");
  dir.Write("three.txt", "3");
  dir.Write("sub/inner.scl", "4");
  // Taken before the listings and compared after them, so a listing that changes into the folder
  // and does not come back is caught.
  const std::string before = GetCurrentFolder();

  EXPECT_EQ(Sorted(ListFiles(dir.Path() + "*.scl")), (std::vector<std::string>{dir.Path() + "Two.SCL", dir.Path() + "one.scl"}));
  // With these flags only folders are listed, as bare names instead of full paths. "." and ".."
  // are among them, so a caller that descends into the results has to skip both.
  EXPECT_EQ(Sorted(ListFilesEx(dir.Path() + "*", true, false)), (std::vector<std::string>{".", "..", "sub"}));
  EXPECT_TRUE(ListFiles(dir.Path() + "missing/*.*").Empty());
  EXPECT_EQ(GetCurrentFolder(), before);
}

// A folder named like the files, a link to one or a link to nothing is listed with them, but not
// where only files are wanted; a link to a file is a file.
TEST(ListFiles, AFilesOnlyListingLeavesOutFoldersNamedLikeTheFiles) {
  test::TempDir dir;
  dir.Write("one.scl", "1");
  dir.Write("folder.scl/inner.scl", "2");
  ASSERT_EQ(::symlink((dir.Path() + "folder.scl").c_str(), (dir.Path() + "linked.scl").c_str()), 0);
  ASSERT_EQ(::symlink((dir.Path() + "one.scl").c_str(), (dir.Path() + "alias.scl").c_str()), 0);
  // "gone.scl" is never written, so the link has a name in the folder but no file behind it.
  ASSERT_EQ(::symlink((dir.Path() + "gone.scl").c_str(), (dir.Path() + "dangling.scl").c_str()), 0);

  EXPECT_EQ(Sorted(ListFiles(dir.Path() + "*.scl")),
            (std::vector<std::string>{dir.Path() + "alias.scl", dir.Path() + "dangling.scl", dir.Path() + "folder.scl",
                                      dir.Path() + "linked.scl", dir.Path() + "one.scl"}));
  // The flag only chooses between bare names and full paths; the same two files pass either way.
  EXPECT_EQ(Sorted(ListFilesOnly(dir.Path() + "*.scl", false)), (std::vector<std::string>{"alias.scl", "one.scl"}));
  EXPECT_EQ(Sorted(ListFilesOnly(dir.Path() + "*.scl", true)),
            (std::vector<std::string>{dir.Path() + "alias.scl", dir.Path() + "one.scl"}));
  EXPECT_TRUE(ListFilesOnly(dir.Path() + "missing/*.scl", true).Empty());
}

TEST(Folders, AppDataFoldersAreCreatedBelowXdgDataHome) {
  test::TempDir dir;
  ::setenv("XDG_DATA_HOME", (dir.Path() + "data").c_str(), 1);
  // The variable has to be set before this call. Nothing here has made "data", so the call creates
  // the whole chain of folders itself.
  const std::string debug = GetAppDataSubFolder("Debug");
  EXPECT_EQ(debug, dir.Path() + "data/" + GetExeName() + "/Debug/");
  EXPECT_TRUE(DirectoryExists(debug));
  EXPECT_EQ(GetAppDataFolder(), dir.Path() + "data/" + GetExeName() + "/");
  EXPECT_EQ(GetAppFolder().back(), '/');
  ::unsetenv("XDG_DATA_HOME");
}

TEST(DateTexts, FileNameForms) {
  // One-digit parts show what is padded: the date parts are not, the time parts are, to two
  // digits. Milliseconds also get at least two, so 42 stays "42" and 7 becomes "07". Names with
  // such dates do not sort by day: "2013_10_1" comes before "2013_5_7".
  const TDateTime t = EncodeDateTime({2013, 5, 7, 4, 5, 9, 42});
  EXPECT_EQ(DateToFileText(t, true), "2013_5_7");
  EXPECT_EQ(DateToFileText(t, false), "7_5_2013");
  EXPECT_EQ(TimeToFileText(t, false), "04_05_09");
  EXPECT_EQ(TimeToFileText(t, true), "04_05_09_42");
  EXPECT_EQ(TimeToFileText(EncodeDateTime({2013, 5, 7, 4, 5, 9, 7}), true), "04_05_09_07");
}

// Files of several blocks, so that a difference in a later block or in the last byte counts.
TEST(SameBytes, EqualOnlyForTheSameSizeAndEveryByte) {
  test::TempDir dir;
  std::string large(200003, '\0');
  // The pattern repeats every 251 bytes, which does not line up with blocks of a power of two, so
  // blocks at different offsets hold different bytes.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 % 251);
  std::string lastDiffers = large, firstDiffers = large;
  // Flipping the lowest bit is sure to change the byte and leaves the size alone, so only the
  // contents can tell the files apart.
  lastDiffers.back() ^= 1;
  firstDiffers.front() ^= 1;
  struct Case {
    const char* what;
    std::string a, b;
    bool same;
  } cases[] = {
      {"equal", large, large, true},
      {"both empty", "", "", true},
      {"one byte longer", large, large + "x", false},
      {"one byte shorter", large, large.substr(0, large.size() - 1), false},
      {"the last byte differs", large, lastDiffers, false},
      {"the first byte differs", large, firstDiffers, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string a = dir.Write("a", c.a), b = dir.Write("b", c.b);
    EXPECT_EQ(SameBytes(a, b), c.same);
    // Asked both ways round, because the shorter file may be either argument.
    EXPECT_EQ(SameBytes(b, a), c.same);
  }
}

TEST(SameBytes, AFileThatCannotBeReadIsNotTheSame) {
  test::TempDir dir;
  const std::string a = dir.Write("a", "same"), b = dir.Write("b", "same");
  EXPECT_FALSE(SameBytes(a, dir.Path() + "missing"));
  // A missing file does not even equal itself, so a shortcut that answers true for equal paths
  // would break this.
  EXPECT_FALSE(SameBytes(dir.Path() + "missing", dir.Path() + "missing"));
  ASSERT_EQ(::chmod(b.c_str(), 0), 0);
  const test::BoundByFilePermissions bound;
  // Some users, such as root, can read a file whatever its mode. The checks below would then fail
  // for no fault of SameBytes, so the test stops here, after the checks for missing files have
  // run.
  if (!bound.Binding()) GTEST_SKIP() << "file permissions do not bind this user";
  EXPECT_FALSE(SameBytes(a, b));
  EXPECT_FALSE(SameBytes(b, a));
}

TEST(FileDateTimeText, EmptyForAFileThatCannotBeRead) {
  test::TempDir dir;
  EXPECT_EQ(FileDateTimeText(dir.Path() + "missing"), "");
  const std::string file = dir.Write("f.txt", "x");
  // The text depends on when the file was written, so only its presence can be checked.
  EXPECT_FALSE(FileDateTimeText(file).empty());
}

TEST(Attachments, NameFromTheClockInsideTheUserDataFolder) {
  test::TempDir dir;
  SetUserDataDir(dir.Path());
  FixedClock clock(EncodeDateTime({2013, 5, 7, 14, 5, 9, 42}));
  // The clock is a local object passed by address, so it has to be unset before the test returns.
  SetClock(&clock);
  // The digits are the fixed time, year to milliseconds: 2013 05 07 14 05 09 042.
  EXPECT_EQ(MakeAttachmentName("png"), dir.Path() + "Temp/Attachments/Vedar_20130507140509042.png");
  EXPECT_TRUE(DirectoryExists(dir.Path() + "Temp/Attachments"));
  SetClock(nullptr);
  SetUserDataDir("");
  // Without a user data folder there is no place for attachments, and the call throws instead of
  // choosing another.
  EXPECT_THROW(GetAttachmentsFolder(), std::exception);
}

}  // namespace
}  // namespace ravelo
