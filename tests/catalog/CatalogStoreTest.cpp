/*
 * Checks CatalogStore as a cursor over two tables, the captures and their metadata. A locate or a
 * walk chooses the current row, and the getters, setters and deletes then work on that row. The
 * tests put the store over the live tables, over a private copy read back from the saved files,
 * and over one table alone. A live store shares its rows with DC's tables, so rows added through
 * AddRow are seen by it at once.
 */
#include "catalog/CatalogStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "tables/Fields.h"
#include "tests/catalog/CatalogFixture.h"

namespace ravelo {
namespace {

using CatalogStoreTest = test::CatalogFixture;

// The captures of the store, walked from its first selected one.
std::vector<int> SelectedWalk(CatalogStore& store) {
  std::vector<int> walked;
  // With nothing selected FirstSelected is false and the body never runs; a finished walk leaves
  // the store at its end, not on the last capture found.
  for (bool on = store.FirstSelected(); on; on = store.NextSelected()) walked.push_back(store.ImgIndex());
  return walked;
}

TEST_F(CatalogStoreTest, WalksOnlyTheSelectedCapturesInOrder) {
  CatalogStore store = CatalogStore::Live();
  EXPECT_FALSE(store.FirstSelected()) << "an empty catalog has no selected capture";
  EXPECT_TRUE(store.AtEnd());

  const struct {
    std::vector<int> selected;
    std::vector<int> walked;
  } cases[] = {{{}, {}}, {{0}, {0}}, {{3}, {3}}, {{1, 2}, {1, 2}}, {{0, 1, 2, 3}, {0, 1, 2, 3}}};
  for (const auto& c : cases) {
    DC->TblScreens->EmptyTable();
    // AddRow writes Selected only for a ticked capture, so the walk also has to pass over rows
    // where that field is empty.
    for (int n = 0; n < 4; ++n) AddRow(n, "", std::find(c.selected.begin(), c.selected.end(), n) != c.selected.end());
    CatalogStore fresh = CatalogStore::Live();
    EXPECT_EQ(SelectedWalk(fresh), c.walked);
    EXPECT_TRUE(fresh.AtEnd());
    const TScreensSummary summary = fresh.Summary();
    EXPECT_EQ(summary.RecordCount, 4);
    EXPECT_EQ(summary.SelectedCount, static_cast<int>(c.walked.size()));
    // MaxImgIndex covers the selected captures only: with 1 and 2 ticked it is 2, although the
    // table also holds 3. It is 0 both for no selection and for capture 0 alone, so only
    // SelectedCount tells these apart.
    EXPECT_EQ(summary.MaxImgIndex, c.walked.empty() ? 0 : c.walked.back());
  }
}

TEST_F(CatalogStoreTest, LocatingAMissingCaptureFindsNothingAndAddsNoMetadata) {
  for (int n : {1, 3, 5}) AddRow(n);
  CatalogStore store = CatalogStore::Live();
  // Below the range, before the first row, in a gap and past the last row.
  for (int missing : {-1, 0, 2, 6}) {
    EXPECT_FALSE(store.Locate(missing)) << missing;
    EXPECT_FALSE(store.LocateWithMetadata(missing)) << missing;
  }
  EXPECT_EQ(DC->TblExtra->RecordCount(), 0);
  // Found from any row, the current one included.
  for (int n : {5, 5, 1, 3}) {
    ASSERT_TRUE(store.Locate(n));
    EXPECT_EQ(store.ImgIndex(), n);
  }
  // Unlike the summary's MaxImgIndex, this counts captures that are not selected: none is ticked
  // here.
  EXPECT_EQ(store.HighestIndex(), 5);
  ASSERT_TRUE(store.LocateWithMetadata(3));
  EXPECT_EQ(DC->TblExtra->RecordCount(), 1);
  EXPECT_EQ(store.MetadataIndex(), 3);
  ASSERT_TRUE(store.LocateWithMetadata(3));
  EXPECT_EQ(DC->TblExtra->RecordCount(), 1) << "the metadata row of 3 is made once";
}

TEST_F(CatalogStoreTest, EditsReachTheTableFilesAndAPrivateCopyReadsThem) {
  CatalogStore live = CatalogStore::Live();
  CaptureRow row;
  row.ImgIndex = 4;
  row.Date = 45123.5;
  row.Path = ScreensFolder() + "Capture_4.bmp";
  row.CursorX = 7;
  row.CursorY = 8;
  row.CursorID = 65539;
  row.Width = 40;
  row.Height = 30;
  live.Append(row);
  // A new capture keeps Selected empty, as a command line placeholder shows it.
  EXPECT_TRUE(DC->TblScreens->FieldByName("Selected")->IsNull());
  AddRow(9);
  // AddRow left the shared table on capture 9, so without this locate the setters below would
  // change the wrong row.
  ASSERT_TRUE(live.LocateWithMetadata(4));
  live.SetPath(ScreensFolder() + "Capture_4.png");
  live.SetSize(64, 48);
  live.SetSelected(true);
  live.SetMetadata("a,b", "Title", "line one\r\nline two");
  // The private copy is read from the files, so the edits must be saved first.
  DC->SaveCatalog();

  TPrivateCatalog copy = LoadPrivateCatalog(ScreensDatPath(), ExtraDatPath());
  CatalogStore store(copy);
  EXPECT_EQ(SelectedWalk(store), std::vector<int>{4});
  // The walk above ended past the last row; this puts both tables back on capture 4 for Row and
  // for the two deletes.
  ASSERT_TRUE(store.LocateWithMetadata(4));
  const CaptureRow read = store.Row();
  EXPECT_EQ(read.ImgIndex, 4);
  EXPECT_DOUBLE_EQ(read.Date, 45123.5);
  EXPECT_EQ(read.Path, ScreensFolder() + "Capture_4.png");
  EXPECT_EQ(read.CursorX, 7);
  EXPECT_EQ(read.CursorY, 8);
  EXPECT_EQ(read.CursorID, 65539);
  EXPECT_EQ(read.Width, 64);
  EXPECT_EQ(read.Height, 48);
  EXPECT_TRUE(read.Selected);
  EXPECT_EQ(read.Keys, "a,b");
  EXPECT_EQ(read.Title, "Title");
  EXPECT_EQ(read.Text, "line one\r\nline two");

  // The copy is the job's own: deleting from it leaves the live catalog alone.
  store.Delete();
  // Delete takes only the capture's row, so its metadata row needs a call of its own.
  store.DeleteMetadata();
  EXPECT_FALSE(store.Locate(4));
  EXPECT_EQ(copy.Extra->RecordCount(), 0);
  EXPECT_TRUE(live.Locate(4));
  EXPECT_EQ(DC->TblExtra->RecordCount(), 1);
}

TEST_F(CatalogStoreTest, AStoreWithoutATableRefusesItsFields) {
  AddRow(0);
  CatalogStore screensOnly(*DC->TblScreens);
  ASSERT_TRUE(screensOnly.Locate(0));
  EXPECT_THROW(screensOnly.Keys(), std::logic_error);
  EXPECT_EQ(screensOnly.Row().Title, "") << "a row without a metadata table has no metadata";
  CatalogStore metadataOnly(nullptr, DC->TblExtra.get());
  // No capture table is needed to make a metadata row.
  metadataOnly.LocateOrAppendMetadata(0);
  EXPECT_EQ(metadataOnly.MetadataIndex(), 0);
  EXPECT_THROW(metadataOnly.ImgIndex(), std::logic_error);
}

}  // namespace
}  // namespace ravelo
