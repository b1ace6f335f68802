/*
 * Runs the thumbnail job over a four-row catalog whose rows differ in what their image file holds.
 * The fixture writes the files and rows first; each test then drives the job's progress window
 * until it closes, and only afterwards looks at the thumbnail files and the recorded tray hints.
 */
#include "catalog/Previewthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/Visualprogress.h"
#include "foundation/AtomicFile.h"
#include "imaging/Bmpfile.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

class ThumbnailJob : public test::CatalogFixture {
 protected:
  ThumbnailJob() {
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    SaveBmpFile(picture, ScreensFolder() + "Capture_0.bmp");
    picture.save(QString::fromStdString(ScreensFolder() + "Capture_1.png"));
    // Starts like a bitmap but holds no picture, so row 3 fails on reading, where row 2 fails on a
    // missing file.
    std::ofstream(ScreensFolder() + "Capture_3.bmp") << "BM damaged";
    AddRow(0);
    AddRow(1, ScreensFolder() + "Capture_1.png");
    AddRow(2);  // its file is gone
    AddRow(3);
  }
  test::JobBoxRecorder boxes;
  test::TrayRecorder tray;
};

TEST_F(ThumbnailJob, WritesThumbnailsOfReadableImagesAndCountsEveryRow) {
  auto job = std::make_unique<TPreviewThread>(true, *DC->TblScreens, true);
  // Emptying the table before the job runs shows that later changes to it don't reach the job.
  DC->TblScreens->EmptyTable();  // the job works from what it took at the start
  test::RunDriven(std::move(job), false);
  // The longer side becomes 256 and the ratio stays: 100x50 times 2.56 gives 256x128.
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(0)).size(), QSize(256, 128));
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(1)).size(), QSize(256, 128)) << "PNG captures too";
  EXPECT_FALSE(fs::exists(ThumbnailFileName(2)));
  EXPECT_FALSE(fs::exists(ThumbnailFileName(3)));
  EXPECT_TRUE(tray.Hinted("Operazione in corso: Generazione anteprime"));
  // Rows 2 and 3 yield no thumbnail, yet the count still moves on to 3 and 4.
  EXPECT_TRUE(tray.Hinted("Operazione in corso: Generazione anteprima 3 di 4"));
  EXPECT_TRUE(tray.Hinted("Operazione in corso: Generazione anteprima 4 di 4"));
}

TEST_F(ThumbnailJob, WithoutForceExistingThumbnailsStayAndCapturesWaitMeanwhile) {
  fs::create_directories(ScreensFolder() + "Thumbs");
  // These bytes are no picture, so regenerating this thumbnail would visibly replace them.
  ASSERT_TRUE(WriteFileAtomically(ThumbnailFileName(0), "kept"));
  bool captureAllowed = true, allowedWhileRunning = true;
  test::WindowDriver driver([&](TFormVisualProgress& w) {
    // Turns false once any poll sees captures blocked; it stays true if the window never came up.
    allowedWhileRunning = allowedWhileRunning && captureAllowed;
    test::CloseWhenFinished(w);
  });
  RegenerateThumbnails(false, false, captureAllowed);
  EXPECT_FALSE(allowedWhileRunning);
  EXPECT_TRUE(captureAllowed);
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(ThumbnailFileName(0), kept));
  EXPECT_EQ(kept, "kept");
  EXPECT_TRUE(fs::exists(ThumbnailFileName(1)));
  EXPECT_TRUE(tray.Hinted("Operazione in corso: Generazione anteprima 4 di 4"));
}

TEST_F(ThumbnailJob, EmptyCatalogEndsAtOnce) {
  DC->TblScreens->EmptyTable();
  TProgressModel seen;
  test::RunDriven(std::make_unique<TPreviewThread>(true, *DC->TblScreens, true), false, [&](TFormVisualProgress& w) {
    // Copies the model only once the job is gone, so the end state is what gets checked.
    if (!w.Job() && w.Model().ChiudiEnabled) seen = w.Model();
    test::CloseWhenFinished(w);
  });
  EXPECT_EQ(seen.Min, 0);
  EXPECT_EQ(seen.Max, 0);
  EXPECT_EQ(seen.Label, "Elaborazione terminata");
  EXPECT_FALSE(fs::exists(ScreensFolder() + "Thumbs"));
}

}  // namespace
}  // namespace ravelo
