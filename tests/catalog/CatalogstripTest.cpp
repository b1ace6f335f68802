#include "catalog/Catalogstrip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/Percorsi.h"
#include "tests/catalog/CatalogFixture.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using test::CatalogFixture;

TEST(StripGeometry, RowsPerPageFollowTheThumbnailSize) {
  struct Case {
    int height, dim, rowHeight, rows;
  } cases[] = {
      {382, 64, 74, 5},   // truncate(380 / 74)
      {382, 0, 40, 9},    // hidden thumbnails: rows of 40
      {400, 256, 266, 1},
      {100, 128, 138, 0},
      {0, 64, 74, 0},     // a strip not laid out yet has no rows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripRowHeight(c.dim), c.rowHeight) << c.dim;
    EXPECT_EQ(StripRowsPerPage(c.height, c.dim), c.rows) << c.height << " " << c.dim;
  }
}

TEST(StripGeometry, PageRowsStopAtTheEndOfTheCatalog) {
  EXPECT_EQ(StripPageRows(10, 0, 24), 10);
  EXPECT_EQ(StripPageRows(10, 20, 24), 5);
  EXPECT_EQ(StripPageRows(10, 0, -1), 0);
}

TEST(StripGeometry, PageMovesOnlyAsFarAsNeededToShowAnIndex) {
  struct Case {
    int n, first, rows, expected;
  } cases[] = {
      {5, 0, 10, 0},    // on the page already
      {9, 0, 10, 0},    // its last row
      {10, 0, 10, 1},   // just below: the page ends at it
      {40, 0, 6, 35},
      {3, 20, 6, 3},    // above: the page starts at it
      {2, 0, 0, 2},     // a strip without rows
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripFirstVisibleShowing(c.n, c.first, c.rows), c.expected) << c.n << " " << c.first << " " << c.rows;
}

// A thumbnail is fitted into its square; one of a very tall or very wide capture keeps a
// quarter of the square and shows its top or left part.
TEST(StripGeometry, ThumbnailsKeepAVisibleWidth) {
  struct Case {
    QSize thumbnail;
    int s;
    bool keep;
    QRect source;
    QSize shown;
  } const cases[] = {
      {{256, 128}, 64, true, {0, 0, 256, 128}, {64, 32}},
      {{128, 256}, 64, true, {0, 0, 128, 256}, {32, 64}},
      {{13, 256}, 32, true, {0, 0, 13, 52}, {8, 32}},      // a 787 x 15000 web page
      {{13, 256}, 256, true, {0, 0, 13, 52}, {64, 256}},
      {{256, 4}, 64, true, {0, 0, 16, 4}, {64, 16}},
      {{64, 16}, 64, true, {0, 0, 64, 16}, {64, 16}},       // just a quarter: as it is
      {{13, 256}, 32, false, {0, 0, 13, 256}, {32, 32}},
      {{0, 0}, 32, true, {0, 0, 0, 0}, {32, 32}},
  };
  for (const Case& c : cases) {
    const TStripPicture part = StripPicture(c.thumbnail, c.s, c.keep);
    EXPECT_EQ(part.Source, c.source) << c.thumbnail.width() << "x" << c.thumbnail.height() << " in " << c.s;
    EXPECT_EQ(part.Shown, c.shown) << c.thumbnail.width() << "x" << c.thumbnail.height() << " in " << c.s;
  }
}

TEST(StripGeometry, TitleKeepsTheCaptionBeforeItsNumbers) {
  EXPECT_EQ(StripTitle(" Anteprime", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 25), " Anteprime (0-9/25)");
  EXPECT_EQ(StripTitle(" Anteprime (0-9/25)", {10, 11, 12, 14}, 24), " Anteprime (10-14/24)");
  EXPECT_EQ(StripTitle(" Anteprime (0-57/58)", {58}, 58), " Anteprime (58-58/58)");  // one deleted before
  EXPECT_EQ(StripTitle(" Thumbnails (0-0/1)", {}, 0), " Thumbnails (0)");  // empty catalog
  EXPECT_EQ(StripTitle(" Anteprime (0-9/25)", {}, -1), " Anteprime");       // the catalog not read yet
}

TEST(StripColors, RowsAlternateAndTheCurrentOneIsDarker) {
  const int base = 15645350;
  EXPECT_EQ(StripRowColor(base, 0), base);
  EXPECT_EQ(StripRowColor(base, 1), LightenColorBy(base, 20));
  EXPECT_EQ(StripRowColor(base, 2), base);
  EXPECT_EQ(StripHighlightColor(base), DarkenColorBy(base, 50));
  EXPECT_EQ(StripLabelColors(base, true).Font, 0xFFFFFF);
  EXPECT_EQ(StripLabelColors(base, false).Font, DarkenColorBy(base, 90));
}

class StripCatalog : public CatalogFixture {
 protected:
  // Captures 0 to count - 1 with image, thumbnail and layer files, sorted as after a load.
  void MakeCatalog(int count) {
    for (int n = 0; n < count; ++n) {
      AddRow(n);
      for (const std::string& file : {ScreensFolder() + CaptureFileName(n) + ".bmp", ThumbnailFileName(n), DescriptorFile(n)}) {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file) << "x";
      }
    }
    DC->TblScreens->SortOn("ImgIndex", 0);
  }

  std::vector<int> Page(int first, int count) {
    std::vector<int> indices;
    for (const TStripRow& row : StripPageIndices(*DC->TblScreens, first, count, DC->HighestImageIndex()))
      indices.push_back(row.ImgIndex);
    return indices;
  }

  void Check(int n) { ASSERT_TRUE(SetImageSelected(*DC->TblScreens, n, true)); }
};

TEST_F(StripCatalog, PageSkipsDeletedCapturesAndStopsAtTheLast) {
  MakeCatalog(10);
  for (int n : {3, 4}) Check(n);
  EXPECT_EQ(DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra), 2);
  EXPECT_EQ(Page(0, 6), (std::vector<int>{0, 1, 2, 5, 6, 7}));
  EXPECT_EQ(Page(7, 6), (std::vector<int>{7, 8, 9}));
  EXPECT_TRUE(Page(10, 6).empty());

  const std::vector<TStripRow> rows = StripPageIndices(*DC->TblScreens, 5, 1, 9);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Date, 45005.5);
  EXPECT_FALSE(rows[0].Selected);
}

// A catalog large enough that the page is found by a binary search of the sort index.
TEST_F(StripCatalog, PageOfALargeCatalogStartsAtTheFirstCaptureLeft) {
  MakeCatalog(40);
  for (int n = 0; n < 40; ++n)
    if (n < 30 && n != 12) Check(n);
  EXPECT_EQ(DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra), 29);
  struct Case {
    int first, count, highest;
    std::vector<int> page;
  } cases[] = {
      {0, 3, 39, {12, 30, 31}},
      {13, 2, 39, {30, 31}},
      {30, 3, 39, {30, 31, 32}},
      {37, 6, 39, {37, 38, 39}},
      {31, 6, 33, {31, 32, 33}},  // never beyond the highest index
      {40, 6, 39, {}},
      {45, 6, 50, {}},            // beyond the last row
      {5, 0, 39, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> page;
    for (const TStripRow& row : StripPageIndices(*DC->TblScreens, c.first, c.count, c.highest))
      page.push_back(row.ImgIndex);
    EXPECT_EQ(page, c.page) << c.first << " " << c.count;
  }
}

TEST_F(StripCatalog, LocatingACaptureMakesItsMetadataRowOnce) {
  MakeCatalog(3);
  EXPECT_TRUE(LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 1));
  EXPECT_TRUE(LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 2));
  EXPECT_TRUE(LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 1));
  EXPECT_EQ(DC->TblExtra->RecordCount(), 2);
  EXPECT_EQ(DC->TblExtra->FieldByName("ImgIndex")->AsInteger(), 1);
  EXPECT_EQ(DC->TblScreens->FieldByName("ImgIndex")->AsInteger(), 1);

  EXPECT_FALSE(LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 7));
  EXPECT_EQ(DC->TblExtra->RecordCount(), 2);  // no metadata for a capture that does not exist
}

TEST_F(StripCatalog, DeletingRemovesFilesRowsAndMetadataOfCheckedCapturesOnly) {
  MakeCatalog(4);
  LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 1);
  LocateScreensRow(*DC->TblScreens, *DC->TblExtra, 2);
  Check(1);
  Check(3);  // the last row: the walk must end after deleting it
  EXPECT_EQ(DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra), 2);

  EXPECT_EQ(DC->TblScreens->RecordCount(), 2);
  EXPECT_EQ(DC->TblExtra->RecordCount(), 1);  // 2 keeps its row, 1 and 3 lost theirs
  for (int n : {1, 3}) {
    EXPECT_FALSE(fs::exists(ScreensFolder() + CaptureFileName(n) + ".bmp")) << n;
    EXPECT_FALSE(fs::exists(ThumbnailFileName(n))) << n;
    EXPECT_FALSE(fs::exists(DescriptorFile(n))) << n;
  }
  for (int n : {0, 2}) EXPECT_TRUE(fs::exists(ThumbnailFileName(n))) << n;
}

TEST_F(StripCatalog, DeletingNeverTouchesAFileOutsideTheCaptureFolder) {
  const std::string outside = home_.Write("elsewhere/Keep.bmp", "keep");
  AddRow(0, outside, true);
  AddRow(1, ScreensFolder() + "../Keep.bmp", true);
  const std::string parent = home_.Write("data/catalog_tests/Keep.bmp", "keep");
  EXPECT_EQ(DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra), 2);
  EXPECT_EQ(DC->TblScreens->RecordCount(), 0);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(parent));
}

TEST_F(StripCatalog, CheckingAllAndOneRow) {
  MakeCatalog(3);
  SetAllSelected(*DC->TblScreens, true);
  for (DC->TblScreens->First(); !DC->TblScreens->Eof(); DC->TblScreens->Next())
    EXPECT_TRUE(DC->TblScreens->FieldByName("Selected")->AsBoolean());
  ASSERT_TRUE(SetImageSelected(*DC->TblScreens, 1, false));
  ASSERT_TRUE(LocateImageRow(*DC->TblScreens, 1));
  EXPECT_FALSE(DC->TblScreens->FieldByName("Selected")->AsBoolean());
  EXPECT_FALSE(SetImageSelected(*DC->TblScreens, 9, true));
}

}  // namespace
}  // namespace ravelo
