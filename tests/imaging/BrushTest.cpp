/*
 * Checks how brushes travel between .bru ini files and the global default and custom lists. The
 * fixture points the user data folder at a temporary directory, so the files written there are
 * what loading and saving work on. Tests that inspect a list load it after the files are in place,
 * then compare its texts and the brush behind each entry. Lists and folder setting outlive a test,
 * so the fixture resets both afterwards.
 */
#include "imaging/Brush.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Rawdraw.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

class Brushes : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDataDir(dir_.Path()); }
  void TearDown() override {
    FreeBrushLists();
    SetUserDataDir("");
  }
  // The cast holds only for lists whose objects are TBrushItem, and i must be a valid index.
  const TRawBrush& BrushAt(const TStringList& list, int i) { return static_cast<TBrushItem*>(list.Object(i))->Brush; }

  test::TempDir dir_;
};

TEST_F(Brushes, SectionsBecomeNamedBrushesWithDefaultsForMissingKeys) {
  dir_.Write("Brushes/Default.bru",
             "[Empty]\r\n"
             "[Pen 2]\r\nWidth=5\r\nHeight=3\r\nColor=$1E140A\r\nStyle=1\r\nTransparency=40\r\nBorderTransparency=200\r\n"
             "[Odd]\r\nWidth=wide\r\nStyle=7\r\n");
  LoadBrushLists();
  ASSERT_EQ(DefaultBrushes()->Texts(), (std::vector<std::string>{"Empty=Empty", "Pen2=Pen 2", "Odd=Odd"}));
  EXPECT_EQ(DefaultBrushes()->IndexOfName("Pen2"), 1);

  const TRawBrush& empty = BrushAt(*DefaultBrushes(), 0);
  EXPECT_EQ(empty.Width, 1);
  EXPECT_EQ(empty.Height, 1);
  EXPECT_EQ(empty.Style, 0);
  EXPECT_EQ(empty.Color, 0x010000u);  // colour 1: red 1, green 0, blue 0
  EXPECT_EQ(empty.Transparency, 0);
  EXPECT_EQ(empty.BorderTransparency, 0);

  const TRawBrush& pen = BrushAt(*DefaultBrushes(), 1);
  EXPECT_EQ(pen.Width, 5);
  EXPECT_EQ(pen.Height, 3);
  EXPECT_EQ(pen.Style, 1);
  // In $1E140A red is the low byte: 0x0A is 10, 0x14 is 20 and 0x1E is 30. The loaded value has
  // red and blue swapped.
  EXPECT_EQ(pen.Color, 0x0A141Eu);  // red 10, green 20, blue 30 as bytes 30, 20, 10
  EXPECT_EQ(pen.Transparency, 40);
  EXPECT_EQ(pen.BorderTransparency, 200);

  // "wide" is not a number, so Width falls back to 1, while Style 7 is kept as read.
  EXPECT_EQ(BrushAt(*DefaultBrushes(), 2).Width, 1);
  EXPECT_EQ(BrushAt(*DefaultBrushes(), 2).Style, 7);
}

TEST_F(Brushes, SavingReplacesABrushInPlaceAndWritesEveryKey) {
  dir_.Write("Brushes/Custom.bru", "[First]\r\nWidth=2\r\n[Mine]\r\nWidth=9\r\n[Last]\r\nWidth=3\r\n");
  TRawBrush brush;
  brush.Width = 12;
  brush.Height = 4;
  brush.Style = 0;  // "Rettangolo"
  // Brush and file order red and blue differently. Converting here makes 0x123456 the number
  // expected back from the ini, in decimal 1193046.
  brush.Color = ColorToBgr(0x123456);
  brush.Transparency = 77;
  brush.BorderTransparency = 88;
  ASSERT_TRUE(SaveCustomBrush(brush, "Mine"));
  brush.Style = 1;  // "Ellissi"
  ASSERT_TRUE(SaveCustomBrush(brush, "New one"));
  LoadBrushLists();
  // Mine keeps its place between First and Last, and the new brush goes to the end.
  EXPECT_EQ(CustomBrushes()->Texts(),
            (std::vector<std::string>{"First=First", "Mine=Mine", "Last=Last", "Newone=New one"}));
  const TIniFile ini(dir_.Path() + "Brushes/Custom.bru");
  EXPECT_EQ(ini.ReadString("Mine", "Width", ""), "12");
  EXPECT_EQ(ini.ReadString("Mine", "Color", ""), std::to_string(0x123456));
  EXPECT_EQ(ini.ReadString("Mine", "Style", ""), "0");
  EXPECT_EQ(ini.ReadString("New one", "Style", ""), "1");
  EXPECT_EQ(ini.ReadString("New one", "BorderTransparency", ""), "88");
}

TEST_F(Brushes, TheFirstSaveCarriesOverTheCustomBrushesBesideTheProgram) {
  // This folder lies outside the temporary directory, so a file already there is remembered and
  // put back at the end.
  const std::string beside = GetAppSubFolder("Brushes") + "Custom.bru";
  std::filesystem::create_directories(GetAppSubFolder("Brushes"));
  const bool existed = FileExists(beside);
  std::string old;
  if (existed) ReadWholeFile(beside, old);
  ASSERT_TRUE(WriteFileAtomically(beside, "[Shared]\r\nWidth=6\r\n"));
  TRawBrush brush;
  // EXPECT instead of ASSERT lets the test go on to the restoring code when the save fails.
  EXPECT_TRUE(SaveCustomBrush(brush, "Added"));
  LoadBrushLists();
  EXPECT_EQ(CustomBrushes()->Texts(), (std::vector<std::string>{"Shared=Shared", "Added=Added"}));
  if (existed)
    WriteFileAtomically(beside, old);
  else
    std::filesystem::remove(beside);
}

TEST_F(Brushes, AFailedSaveIsReported) {
  // A directory that already has the file's name makes the write fail.
  std::filesystem::create_directories(dir_.Path() + "Brushes/Custom.bru");
  EXPECT_FALSE(SaveCustomBrush(TRawBrush{}, "Lost"));
}

TEST_F(Brushes, NamesThatWouldBreakTheFileAreRefused) {
  // Names become ini section headers and name=value entries, where brackets and equals signs are
  // delimiters. The last name ends in a two-byte UTF-8 letter, which is allowed.
  for (const char* name : {"Pen", "Pen 2", "Pennarello \xC3\xA0"}) EXPECT_TRUE(IsValidBrushName(name)) << name;
  for (const char* name : {"", "  ", "[Pen", "Pen]", "a=b"}) EXPECT_FALSE(IsValidBrushName(name)) << name;
}

TEST_F(Brushes, TheShippedBrushesLoad) {
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(std::string(RAVELO_DATA_DIR) + "/Brushes/Default.bru", bytes));
  dir_.Write("Brushes/Default.bru", bytes);
  LoadBrushLists();
  EXPECT_EQ(DefaultBrushes()->Texts(),
            (std::vector<std::string>{"Cursor=Cursor", "Matita=Matita", "Penna=Penna",
                                      "Pennarellorosso=Pennarello rosso", "Evidenziatore=Evidenziatore",
                                      "Gommabianca=Gomma bianca"}));
  const TRawBrush& red = BrushAt(*DefaultBrushes(), 3);
  EXPECT_EQ(red.Color, 0xFF0000u);
  EXPECT_EQ(red.Width, 7);
}

}  // namespace
}  // namespace ravelo
