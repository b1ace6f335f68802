/*
 * Checks how captures become files and catalog rows, from the size arithmetic of thumbnails to
 * stores that must fail. The first two tests call functions on pictures in memory; the others use
 * a fixture with a catalog on disk and a fake platform whose pointer and cursor are fixed, so that
 * cursor positions can be worked out by hand. Stores are judged by what they leave behind: image
 * file, thumbnail, row in memory and, in some tests, the table reread from disk. Several tests
 * plant files or block a path first, because the index chosen and the refusals depend on what is
 * already there.
 */
#include "catalog/Funzionicattura.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "foundation/Exception.h"
#include "foundation/Settings.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pngcodec.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/FakePlatform.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

TEST(FitIntoBox, KeepsProportionsAndTruncates) {
  struct Case {
    int w, h, box;
    QSize expected;
  };
  // The longer side becomes the box and the other is scaled and truncated: 333 x 1000 in 100 gives
  // 33.3, so 33. A result below one is raised to 1, as for 1000 x 3 in 256, where 0.77 would leave
  // no pixels. A zero or negative side has no proportions to keep and gives the full square.
  const std::vector<Case> cases = {
      {1000, 500, 256, {256, 128}}, {500, 1000, 256, {128, 256}}, {300, 300, 256, {256, 256}},
      {1000, 3, 256, {256, 1}},     {0, 500, 256, {256, 256}},    {500, -1, 64, {64, 64}},
      {333, 1000, 100, {33, 100}},  {469, 130000, 256, {1, 256}}, {787, 340655, 256, {1, 256}},
      {130000, 469, 256, {256, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitIntoBox(c.w, c.h, c.box), c.expected) << c.w << "x" << c.h;
}

// A picture whose four quarters are red, green (top right), blue (bottom left) and white.
QImage Quarters(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The halves split by integer division, so with an odd size the right or bottom half gets
      // the extra pixel. The colours carry a full alpha byte, which lets tests compare them
      // directly with what pixel() returns.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      image.setPixel(x, y, bottom ? (right ? 0xFFFFFFFF : 0xFF0000FF) : (right ? 0xFF00FF00 : 0xFFFF0000));
    }
  return image;
}

TEST(ThumbnailImage, ModesStretchOrCutTheirCorner) {
  const QImage picture = Quarters(1000, 600);
  struct Case {
    int mode, size;
    QSize expected;
    QRgb colour;  // of every pixel, or 0 when the stretched whole is checked
  };
  // Modes 1 to 4 cut a square from the top left, top right, bottom left and bottom right, so each
  // shows one quarter's colour; size 0 falls back to 256. Mode 0 and the unknown mode 9 ignore the
  // size and fit the whole picture into 256: 600 * 256 / 1000 is 153.6, truncated to 153.
  const std::vector<Case> cases = {
      {1, 64, {64, 64}, 0xFFFF0000},   {2, 64, {64, 64}, 0xFF00FF00}, {3, 64, {64, 64}, 0xFF0000FF},
      {4, 64, {64, 64}, 0xFFFFFFFF},   {4, 0, {256, 256}, 0xFFFFFFFF}, {0, 64, {256, 153}, 0},
      {9, 64, {256, 153}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const QImage thumb = ThumbnailImage(picture, c.mode, c.size);
    ASSERT_EQ(thumb.size(), c.expected);
    // Zero can serve as the mark for "no single colour" because the real colours here are opaque
    // and so never 0. Two opposite corners of one colour show that the cut did not cross into
    // another quarter.
    if (c.colour) {
      for (QPoint p : {QPoint(0, 0), QPoint(thumb.width() - 1, thumb.height() - 1)})
        EXPECT_EQ(thumb.pixel(p), c.colour);
    } else {
      EXPECT_EQ(thumb.pixel(0, 0), 0xFFFF0000u);
      EXPECT_EQ(thumb.pixel(255, 152), 0xFFFFFFFFu);
    }
  }
  // A cut is limited to the picture: 40 x 30 has no 64 pixels to give on either side, and it is
  // neither enlarged nor padded.
  EXPECT_EQ(ThumbnailImage(Quarters(40, 30), 1, 64).size(), QSize(40, 30));
  // Far longer than wide, either way: a side of one pixel, never none.
  EXPECT_EQ(ThumbnailImage(Quarters(2, 600), 0, 64).size(), QSize(1, 256));
  EXPECT_EQ(ThumbnailImage(Quarters(600, 2), 0, 64).size(), QSize(256, 1));
  QImage clear(10, 10, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  EXPECT_EQ(ThumbnailImage(clear, 1, 64).pixel(5, 5), 0xFFFFFFFFu) << "transparency comes out white";
}

// ---------------------------------------------------------------------------------------------
// Storing captures

class StoreCaptureTest : public test::CatalogFixture {
 protected:
  StoreCaptureTest() {
    // A 4 x 4 red arrow whose hot spot is (1, 1), at (-1200, 50) on the screen.
    platform_->pointer = QPoint(-1200, 50);
    // The cursor is optional in the fake platform, so emplace creates it before its fields are
    // set. The 16 pixels below must match width times height.
    platform::CursorImage& arrow = platform_->cursor.emplace();
    arrow.width = arrow.height = 4;
    arrow.xHot = arrow.yHot = 1;
    arrow.serial = 77;
    arrow.argb.assign(16, 0xFFFF0000u);
  }

  static QImage Blue(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
  }

  test::ScopedFakePlatform platform_;

  // The catalog's rows as "Screens.dat" holds them.
  static std::unique_ptr<TCatalogTable> OnDisk() {
    // Reads the file into a fresh table, so a check sees what was really saved and not the rows
    // that DC still holds in memory.
    auto table = CreateScreensTable();
    auto format = CreateCatalogFormat();
    table->LoadFromFileViaFormat(ScreensDatPath(), format.get());
    return table;
  }
};

TEST_F(StoreCaptureTest, WritesImageThumbnailAndRowWithTheCursorRelativeToTheArea) {
  // The two flags ask for the cursor and for a thumbnail. The area starts at (-1280, 0), so the
  // pointer at (-1200, 50) falls at (80, 50) in the picture; less the hot spot (1, 1), the arrow's
  // top left pixel is (79, 49).
  StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(200, 100), 5, true, true, -1280, 0);
  const std::string image = ScreensFolder() + "Capture_5.bmp";
  const QImage saved = LoadBmpFile(image);
  EXPECT_EQ(saved.pixel(79, 49), 0xFFFF0000u) << "cursor drawn with its hot spot at (80, 50)";
  EXPECT_EQ(saved.pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(5)).size(), QSize(256, 128));

  auto disk = OnDisk();
  ASSERT_EQ(disk->RecordCount(), 1);
  disk->First();
  EXPECT_EQ(disk->FieldByName("ImgIndex")->AsInteger(), 5);
  EXPECT_EQ(disk->FieldByName("Path")->AsString(), image);
  EXPECT_EQ(disk->FieldByName("CursorX")->AsInteger(), 80) << "a negative origin is subtracted too";
  EXPECT_EQ(disk->FieldByName("CursorY")->AsInteger(), 50);
  EXPECT_EQ(disk->FieldByName("CursorID")->AsInteger(), 77);
  EXPECT_EQ(disk->FieldByName("Width")->AsInteger(), 200);
  EXPECT_EQ(disk->FieldByName("Height")->AsInteger(), 100);
  EXPECT_FALSE(disk->FieldByName("Selected")->AsBoolean());
  EXPECT_EQ(DC->HighestImageIndex(), 5);
}

TEST_F(StoreCaptureTest, ReusedIndexGetsAFreshThumbnailAndLosesTheOldLayer) {
  // An ofstream creates no folders, so Thumbs has to exist before the stale files are planted. A
  // leftover thumbnail or descriptor does not make index 2 count as taken, unlike a leftover image
  // file: the store uses 2 and clears away what belonged to the former picture.
  fs::create_directories(ScreensFolder() + "Thumbs");
  std::ofstream(ThumbnailFileName(2)) << "old thumbnail";
  std::ofstream(DescriptorFile(2)) << "[*Generale*]";
  StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(40, 30), 2, false, true, 0, 0);
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(2)).size(), QSize(256, 192));
  EXPECT_FALSE(fs::exists(DescriptorFile(2)));

  std::ofstream(ThumbnailFileName(3)) << "old thumbnail";
  StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(40, 30), 3, false, false, 0, 0);
  EXPECT_FALSE(fs::exists(ThumbnailFileName(3))) << "a stale thumbnail is not kept for the new image";
}

// A file that no row holds (what an interrupted store left) and a capture of a later index
// both keep theirs: the store takes the next index that neither holds.
TEST_F(StoreCaptureTest, NeverWritesOverAFileOrACapture) {
  std::ofstream(ScreensFolder() + "Capture_3.bmp") << "a capture file without its row";
  std::ofstream(ScreensFolder() + "Capture_5.png") << "another one";
  StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(40, 30), 4, false, true, 0, 0);
  const auto read = [](const std::string& name) {
    std::stringstream bytes;
    bytes << std::ifstream(ScreensFolder() + name).rdbuf();
    return bytes.str();
  };
  // All three stores ask for index 3. The first finds a file at 3, a row at 4 and a file at 5,
  // which counts although it is a PNG and the new picture a BMP, so it takes 6. The next two step
  // past the rows just added and take 7 and 8, so the order of the calls matters to the expected
  // rows.
  const std::function<void()> stores[] = {
      [&] { StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(20, 10), 3, false, true, 0, 0); },
      [&] {
        StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(),
                        TPngPicture::CreateBlank(2, 8, 20, 10), 3, false, true, 0, 0);
      },
      [&] { StoreSeriesCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(20, 10), 3, false); },
  };
  for (const auto& store : stores) store();
  EXPECT_EQ(read("Capture_3.bmp"), "a capture file without its row");
  EXPECT_EQ(read("Capture_5.png"), "another one");
  EXPECT_EQ(LoadBmpFile(ScreensFolder() + "Capture_4.bmp").size(), QSize(40, 30));
  CatalogStore store = CatalogStore::Live();
  std::vector<std::string> rows;
  for (store.First(); !store.AtEnd(); store.Next())
    rows.push_back(std::to_string(store.ImgIndex()) + " " + fs::path(store.Path()).filename().string());
  EXPECT_EQ(rows, (std::vector<std::string>{"4 Capture_4.bmp", "6 Capture_6.bmp", "7 Capture_7.png", "8 Capture_8.bmp"}));
  // The search starts from the index asked for, not from the highest one in use: 0 is free and is
  // returned although 8 exists. The return value tells the caller which index was really used.
  EXPECT_EQ(StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(20, 10), 0, false, true,
                         0, 0),
            0)
      << "a free index is taken as it is";
}

TEST_F(StoreCaptureTest, FailedTableSaveLeavesNoRowAndNoFiles) {
  // With a directory at its path the table file cannot be written, so the store throws. The row,
  // the image and the thumbnail must then all be undone, or the catalog in memory and the folder
  // would disagree with the table on disk.
  fs::create_directories(ScreensDatPath() + "/blocked");  // a folder where the table file goes
  EXPECT_ANY_THROW(StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), Blue(40, 30), 0, false,
                                true, 0, 0));
  EXPECT_EQ(DC->TblScreens->RecordCount(), 0);
  EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_0.bmp"));
  EXPECT_FALSE(fs::exists(ThumbnailFileName(0)));

  EXPECT_ANY_THROW(
      StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), QImage(), 1, false, true, 0, 0));
  EXPECT_EQ(DC->TblScreens->RecordCount(), 0) << "an empty picture stores nothing";
}

TEST_F(StoreCaptureTest, ACatalogThatFailedToLoadTakesNoCaptureAndTouchesNoFile) {
  fs::create_directories(ScreensFolder() + "Thumbs");
  std::ofstream(ScreensFolder() + "Capture_0.bmp") << "old picture";
  std::ofstream(ThumbnailFileName(0)) << "old thumbnail";
  std::ofstream(DescriptorFile(0)) << "old layer";
  std::ofstream(ScreensDatPath()) << "not a table file";
  {
    test::BoxRecorder boxes;
    ASSERT_FALSE(DC->LoadCatalog());
  }
  QImage shot = Blue(40, 30);
  // The three ways to add a capture are each tried against the same failed catalog, since a single
  // one without the check could overwrite the table file, and with it rows that might still be
  // recovered.
  const std::function<void()> stores[] = {
      [&] { StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), shot, 0, false, true, 0, 0); },
      [&] {
        StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), TPngPicture::CreateBlank(6, 8, 4, 4),
                        0, false, true, 0, 0);
      },
      [&] { RecordCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), shot, 0, false, 0, 0, "bmp", 40, 30); },
  };
  for (const auto& store : stores) {
    try {
      store();
      ADD_FAILURE() << "stored into a catalog that failed to load";
    } catch (const Exception& e) {
      // The message has to name the table file, so that the user learns which file stopped the
      // capture. An exception of a type not derived from Exception is not caught here and fails
      // the test.
      EXPECT_NE(std::string(e.what()).find(ScreensDatPath()), std::string::npos) << e.what();
    }
  }
  auto read = [](const std::string& path) {
    std::stringstream bytes;
    bytes << std::ifstream(path).rdbuf();
    return bytes.str();
  };
  // Index 0 looks free to the empty table in memory, so these bytes survive only if the refusal
  // comes before any file is written or removed. The damaged table must stay as it was too.
  EXPECT_EQ(read(ScreensFolder() + "Capture_0.bmp"), "old picture");
  EXPECT_EQ(read(ThumbnailFileName(0)), "old thumbnail");
  EXPECT_EQ(read(DescriptorFile(0)), "old layer");
  EXPECT_EQ(read(ScreensDatPath()), "not a table file");
  EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_0.png"));
  EXPECT_EQ(DC->TblScreens->RecordCount(), 0);
}

TEST_F(StoreCaptureTest, PngCaptureKeepsItsAlphaAndMakesTheCursorOpaque) {
  ProgramSettings.AlwaysSaveClipboard = true;
  auto png = TPngPicture::CreateBlank(6, 8, 20, 20);  // RGBA, fully transparent
  // The pointer lies at (-1200 + 1210, 50 - 40) = (10, 10), so the 4 x 4 arrow covers (9, 9) to
  // (12, 12), the two corners checked below. Its pixels need alpha 255, or the cursor would be
  // drawn but invisible in the transparent picture. The picture is moved into the store, so the
  // result is read back from the file.
  StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), std::move(png), 1, true, true, -1210, 40);
  TPngPicture saved;
  saved.LoadFromFile(ScreensFolder() + "Capture_1.png");
  ASSERT_NE(saved.AlphaScanline(0), nullptr);
  EXPECT_EQ(saved.AlphaScanline(9)[9], 255) << "under the cursor, hot spot at (10, 10)";
  EXPECT_EQ(saved.AlphaScanline(12)[12], 255);
  EXPECT_EQ(saved.AlphaScanline(0)[0], 0);
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(1)).pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(DC->TblScreens->RecordCount(), 1);
}

TEST_F(StoreCaptureTest, RecordCaptureAppendsTheRowAndNamesTheFile) {
  QImage shot = Blue(30, 20);
  const std::string path = RecordCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), shot, 4, true,
                                         -1280, 0, "bmp", 30, 20);
  EXPECT_EQ(path, ScreensFolder() + "Capture_4.bmp");
  EXPECT_EQ(OnDisk()->RecordCount(), 1);
  EXPECT_FALSE(fs::exists(path)) << "the series writes the file itself";
  // Without a table no row is added and nothing is saved; the call only works out the file name,
  // with the extension given.
  EXPECT_EQ(RecordCapture(nullptr, "", nullptr, shot, 9, false, 0, 0, "png", 1, 1), ScreensFolder() + "Capture_9.png");
  EXPECT_EQ(DC->TblScreens->RecordCount(), 1);
}

TEST_F(StoreCaptureTest, ThumbnailFromFileReadsPngAndRefusesDamagedFiles) {
  QImage picture = Blue(100, 50);
  ASSERT_TRUE(picture.save(QString::fromStdString(ScreensFolder() + "p.png")));
  // The last argument forces a new thumbnail. Index 1 has none yet, so it is made even without
  // force.
  MakeThumbnailFromFile(ScreensFolder() + "p.png", 1, false);
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(1)).size(), QSize(256, 128));

  // The text begins with the BMP signature "BM", so a look at the first two bytes alone would not
  // refuse it. The failed read must leave no thumbnail for index 2.
  std::ofstream(ScreensFolder() + "bad.bmp") << "BM not really";
  EXPECT_ANY_THROW(MakeThumbnailFromFile(ScreensFolder() + "bad.bmp", 2, true));
  EXPECT_FALSE(fs::exists(ThumbnailFileName(2)));
  MakeThumbnailFromFile(ScreensFolder() + "bad.bmp", 1, false);  // present and not forced: not read
}

}  // namespace
}  // namespace ravelo
