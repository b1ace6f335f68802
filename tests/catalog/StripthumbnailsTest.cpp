#include "catalog/Stripthumbnails.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "imaging/Bmpfile.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/EventPump.h"
#include "tests/support/HoldUntilStopped.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

class StripThumbnailWork : public test::CatalogFixture {};

TEST_F(StripThumbnailWork, OnlyRowsWithAReadableImageAndNoThumbnailAreMade) {
  const std::string image = home_.Write("image.bmp", "any");
  fs::create_directories(fs::path(ThumbnailFileName(1)).parent_path());
  std::ofstream(ThumbnailFileName(1)) << "a thumbnail";
  const std::vector<TStripRow> rows = {
      {0, 0, false, image},                      // to make
      {1, 0, false, image},                      // has its thumbnail
      {2, 0, false, home_.Path() + "gone.bmp"},  // no image to make it from
      {3, 0, false, image},                      // found unreadable before
      {4, 0, false, image},                      // to make
  };
  const std::vector<TThumbnailWork> work = MissingThumbnailWork(rows, {3}, 2, 48);
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work[0].ImgIndex, 0);
  EXPECT_EQ(work[1].ImgIndex, 4);
  EXPECT_EQ(work[1].ImagePath, image);
  EXPECT_EQ(work[1].ThumbnailPath, ThumbnailFileName(4));
  EXPECT_EQ(work[1].Mode, 2);
  EXPECT_EQ(work[1].Size, 48);
}

// The maker over pictures of a temporary folder, its work held at its stop points until it is
// stopped or the hold is released.
class StripThumbnailMaker : public ::testing::Test {
 protected:
  ~StripThumbnailMaker() override {
    hold.Release();
    maker.Stop();
  }

  // Work for captures first .. first + count - 1, each from a picture of its own.
  std::vector<TThumbnailWork> Work(int first, int count) const {
    std::vector<TThumbnailWork> work;
    for (int n = first; n < first + count; ++n) {
      const std::string image = folder.Path() + "Capture_" + std::to_string(n) + ".bmp";
      QImage picture(40, 30, QImage::Format_RGB32);
      picture.fill(0xFF000000u | static_cast<unsigned>(n * 40));
      SaveBmpFile(picture, image);
      work.push_back({n, image, Thumbnail(n), 0, 32});
    }
    return work;
  }
  std::string Thumbnail(int n) const { return folder.Path() + "Thumbs/Thumb" + std::to_string(n) + ".tmb"; }
  // Every file in the thumbnail folder, temporary ones included.
  std::set<std::string> ThumbnailFolder() const {
    std::set<std::string> names;
    if (fs::exists(folder.Path() + "Thumbs"))
      for (const auto& entry : fs::directory_iterator(folder.Path() + "Thumbs")) names.insert(entry.path().filename());
    return names;
  }
  static int Parts() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

  test::TempDir folder;
  test::HoldUntilStopped hold;
  std::set<int> made, unreadable;
  TStripThumbnailMaker maker{[this](int n) { made.insert(n); }, [this](int n) { unreadable.insert(n); }};
};

TEST_F(StripThumbnailMaker, EachThumbnailIsToldOnceWrittenAndAnUnreadableImageSoToo) {
  hold.Release();
  std::vector<TThumbnailWork> work = Work(0, 3);
  work.push_back({7, folder.Write("Capture_7.bmp", "not a picture"), Thumbnail(7), 0, 32});
  maker.Make(work);
  ASSERT_TRUE(test::PumpUntil([&] { return made.size() == 3 && unreadable.size() == 1; }))
      << made.size() << " made, " << unreadable.size() << " unreadable";
  EXPECT_EQ(made, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(unreadable, std::set<int>{7});
  for (int n : {0, 1, 2}) EXPECT_FALSE(LoadBmpFile(Thumbnail(n)).isNull()) << n;
  EXPECT_EQ(ThumbnailFolder(), (std::set<std::string>{"Thumb0.tmb", "Thumb1.tmb", "Thumb2.tmb"}));
}

// A newer page's work takes the place of the work that has not started: only what was being
// made when the page changed is made of the old page.
TEST_F(StripThumbnailMaker, ANewPageDropsTheOldPagesWorkNotStarted) {
  const int old = 2 * Parts() + 2;
  maker.Make(Work(0, old));
  ASSERT_TRUE(test::WaitUntil([&] { return hold.Reached(); })) << "no thumbnail was begun";
  maker.Make(Work(100, 2));
  hold.Release();
  ASSERT_TRUE(test::PumpUntil([&] { return made.count(100) && made.count(101); })) << "the new page's were not made";
  ASSERT_TRUE(test::WaitUntil([&] { return maker.MadeCount() + maker.DroppedCount() == old + 2; }))
      << maker.MadeCount() << " made, " << maker.DroppedCount() << " dropped";
  int oldMade = 0;
  for (int n = 0; n < old; ++n) oldMade += fs::exists(Thumbnail(n)) ? 1 : 0;
  EXPECT_GE(oldMade, 1);
  EXPECT_LE(oldMade, Parts());
  EXPECT_EQ(maker.DroppedCount(), old - oldMade);
}

// Forgotten captures: their waiting work goes, the thumbnail being made stops without a file,
// and Forget returns only then; the others are made.
TEST_F(StripThumbnailMaker, AForgottenCaptureGetsNoThumbnailFile) {
  const std::vector<TThumbnailWork> work = Work(0, 2 * Parts() + 2);
  maker.Make(work);
  ASSERT_TRUE(test::WaitUntil([&] { return hold.Reached(); })) << "no thumbnail was begun";
  std::vector<int> forgotten;
  for (const TThumbnailWork& one : work) forgotten.push_back(one.ImgIndex);
  forgotten.pop_back();
  maker.Forget(forgotten);
  EXPECT_EQ(ThumbnailFolder(), std::set<std::string>{}) << "a forgotten capture's thumbnail was left";
  hold.Release();
  const int kept = work.back().ImgIndex;
  ASSERT_TRUE(test::PumpUntil([&] { return made.count(kept) > 0; })) << "the capture kept got no thumbnail";
  EXPECT_EQ(ThumbnailFolder(), std::set<std::string>{"Thumb" + std::to_string(kept) + ".tmb"});
  EXPECT_EQ(made, std::set<int>{kept});
}

// The exit: what waits is dropped, what is being made stops, and no file is left half written.
TEST_F(StripThumbnailMaker, StopDropsTheQueueAndLeavesNoPartialFile) {
  const int queued = 2 * Parts() + 2;
  maker.Make(Work(0, queued));
  ASSERT_TRUE(test::WaitUntil([&] { return hold.Reached(); })) << "no thumbnail was begun";
  maker.Stop();
  EXPECT_EQ(maker.MadeCount(), 0);
  EXPECT_EQ(maker.DroppedCount(), queued);
  EXPECT_EQ(ThumbnailFolder(), std::set<std::string>{});
  // Work handed over after the stop is not begun.
  maker.Make(Work(200, 1));
  EXPECT_EQ(maker.DroppedCount(), queued);
  QCoreApplication::processEvents();
  EXPECT_TRUE(made.empty());
}

}  // namespace
}  // namespace ravelo
