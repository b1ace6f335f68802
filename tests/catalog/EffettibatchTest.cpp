#include "catalog/Effettibatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/Datamodule.h"
#include "catalog/Visualprogress.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pictureformats.h"
#include "imaging/Pngcodec.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/support/StopPointHold.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Captures 0 to 3; 0, 1 and 3 are selected, and the file of 1 is gone.
class BatchEffects : public test::CatalogFixture {
 protected:
  BatchEffects() {
    for (int n : {0, 1, 2, 3}) {
      QImage picture(30, 20, QImage::Format_RGB32);
      picture.fill(QColor(10 * n, 100, 200));
      StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, n, false, false, 0, 0);
    }
    fs::remove(ScreensFolder() + "Capture_1.bmp");
    for (int n : {0, 1, 3}) {
      DC->TblScreens->Locate("ImgIndex", TVariant(n), 0);
      DC->TblScreens->Edit();
      DC->TblScreens->FieldByName("Selected")->SetAsBoolean(true);
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();  // as the starter does
  }
  std::unique_ptr<TEffettiBatchThread> Job(const std::string& effect) {
    auto job = std::make_unique<TEffettiBatchThread>(ScreensDatPath(), true, &written, ExtraDatPath());
    job->EffectName = effect;
    job->ExportName = [](TzorMemTable& screens, TzorMemTable&, const std::string&, const std::string& scheme,
                         int digits, const std::string&) {
      std::string index = screens.FieldByName("ImgIndex")->AsString();
      return scheme + std::string(static_cast<std::size_t>(std::max(0, digits - int(index.size()))), '0') + index;
    };
    return job;
  }
  std::string PathOf(int n) {
    EXPECT_TRUE(DC->TblScreens->Locate("ImgIndex", TVariant(n), 0));
    return DC->TblScreens->FieldByName("Path")->AsString();
  }
  test::JobBoxRecorder boxes;
  test::TrayRecorder tray;
  TStringList written;
};

TEST_F(BatchEffects, InPlaceReplacesTheCapturesAndTheirPaths) {
  auto job = Job("Invert");
  job->InPlace = true;
  test::RunDriven(std::move(job), false);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(written.Count(), 2);
  EXPECT_TRUE(tray.Hinted("Operazione in corso: Applicazione effetto: immagine 3/3"));
  for (int n : {0, 3}) {
    const std::string now = ScreensFolder() + "Capture_" + std::to_string(n) + ".BMP";
    EXPECT_EQ(PathOf(n), now);
    EXPECT_EQ(LoadBmpFile(now).pixel(0, 0), QColor(255 - 10 * n, 155, 55).rgb());
    EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_" + std::to_string(n) + ".bmp")) << "the old file is removed";
    EXPECT_EQ(LoadBmpFile(ThumbnailFileName(n)).pixel(0, 0), QColor(255 - 10 * n, 155, 55).rgb()) << "thumbnail " << n;
  }
  EXPECT_EQ(PathOf(2), ScreensFolder() + "Capture_2.bmp") << "not selected";
  EXPECT_TRUE(fs::exists(ScreensFolder() + "Capture_2.bmp"));
  EXPECT_FALSE(fs::exists(ThumbnailFileName(2)));

  // The catalog on disk already names the new files: the next start reads them.
  DC->TblScreens->ResetStructure();
  DC->TblExtra->ResetStructure();
  ASSERT_TRUE(DC->LoadCatalog());
  EXPECT_EQ(PathOf(0), ScreensFolder() + "Capture_0.BMP");
  EXPECT_EQ(PathOf(3), ScreensFolder() + "Capture_3.BMP");
}

TEST_F(BatchEffects, IntoAFolderWritesNamedPngFilesAndLeavesTheCatalog) {
  auto job = Job("Fracture");
  job->DestinationFolder = home_.Path() + "out/torn";
  job->NameScheme = "Img_";
  test::RunDriven(std::move(job), false);
  EXPECT_TRUE(boxes.boxes.empty());
  for (const char* name : {"Img_0.PNG", "Img_3.PNG"}) {
    TPngPicture png;
    png.LoadFromFile(home_.Path() + "out/torn/" + name);
    EXPECT_NE(png.AlphaScanline(0), nullptr) << name;
  }
  EXPECT_FALSE(fs::exists(home_.Path() + "out/torn/Img_1.PNG"));
  EXPECT_EQ(written.Count(), 2);
  EXPECT_EQ(PathOf(0), ScreensFolder() + "Capture_0.bmp");
  EXPECT_TRUE(tray.Hinted("Operazione in corso: Applicazione effetto: immagine 3/3"));
}

// A folder that takes no file stops the batch at its first capture, with one box over the job's
// window, in the user's language, saying how many captures were done and which were not; the
// error line names the file as the other jobs do, and the job does not end as a success.
TEST_F(BatchEffects, AFolderThatTakesNoFileStopsTheBatchWithOneBoxInTheUsersLanguage) {
  home_.Write("file", "x");
  fs::create_directories(GetAppSubFolder("Langs"));
  const std::string language = GetAppSubFolder("Langs") + "ShippedItaliano.lng";
  fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/Italiano.lng", language,
                fs::copy_options::overwrite_existing);
  ProgramSettings.Lingua = "ShippedItaliano";
  LoadMessages(language);
  std::vector<std::string> texts;
  bool overTheJob = true;
  SetMessageBoxHook([&](QWidget* owner, const std::string& text, const std::string&, int) {
    texts.push_back(text);
    overTheJob = overTheJob && owner && owner == FormVisualProgress;
    return kIdOk;
  });
  auto job = Job("Invert");
  const std::string folder = home_.Path() + "file/out";
  job->DestinationFolder = folder;
  job->NameScheme = "Img_";
  TProgressModel ended;
  test::RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    ended = w.Model();
    test::CloseWhenFinished(w);
  });
  SetMessageBoxHook(nullptr);
  fs::remove(language);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Il lavoro \xC3\xA8 stato interrotto: nella cartella " + folder +
                          " non si possono scrivere file (" + SystemErrorText(ENOTDIR) +
                          "). Catture elaborate: 0 su 3. Non elaborate (3): Capture_0.bmp, Capture_1.bmp, "
                          "Capture_3.bmp");
  EXPECT_TRUE(overTheJob);
  EXPECT_EQ(ended.ErrorText,
            "Impossibile creare il file \"" + folder + "/Img_0.BMP\". Una parte del percorso non \xC3\xA8 una cartella");
  EXPECT_EQ(ended.Label, "Elaborazione terminata con errori");
  EXPECT_EQ(written.Count(), 0);
}

TEST_F(BatchEffects, MissingMaskEndsWithOneErrorBeforeAnyFileIsWritten) {
  auto job = Job("TransparencyMask");
  job->InPlace = true;
  job->MaskPath = home_.Path() + "Masks/none.PNG";
  test::RunDriven(std::move(job), false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("none.PNG"), std::string::npos);
  EXPECT_EQ(written.Count(), 0);
  EXPECT_EQ(PathOf(0), ScreensFolder() + "Capture_0.bmp");
  EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_0.PNG"));
}

TEST_F(BatchEffects, DamagedImageIsReportedAndTheBatchGoesOn) {
  std::ofstream(ScreensFolder() + "Capture_0.bmp") << "BM damaged";
  auto job = Job("Sharpen");
  job->InPlace = true;
  test::RunDriven(std::move(job), false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Errore");
  EXPECT_EQ(PathOf(0), ScreensFolder() + "Capture_0.bmp");
  EXPECT_TRUE(fs::exists(ScreensFolder() + "Capture_0.bmp"));
  EXPECT_EQ(PathOf(3), ScreensFolder() + "Capture_3.BMP");
}

TEST_F(BatchEffects, CancelledBatchStillRecordsWhatItDid) {
  auto job = Job("Invert");
  job->InPlace = true;
  test::RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
    if (w.Job() && !w.Job()->IsCancelled() && written.Count() == 1) w.BtnAnnulla()->click();
    test::CloseWhenFinished(w);
  });
  EXPECT_EQ(written.Count(), 1);
  EXPECT_EQ(PathOf(0), ScreensFolder() + "Capture_0.BMP");
  EXPECT_EQ(PathOf(3), ScreensFolder() + "Capture_3.bmp");
}

// Captures 0 and 3 of 2400 x 1800 pixels, one a PNG file and one a BMP file, put back as they were
// before each batch. Their top rows are a photo's grain, the rest one colour: a PNG of large plain
// areas is read in few, large pieces. (How soon a batch over 8000 x 6000 captures ends after
// Annulla is measured by bench_catalog_jobstop.)
class LargeCaptures : public BatchEffects {
 protected:
  static constexpr QSize kSize{2400, 1800};

  LargeCaptures() {
    QImage picture(kSize, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 140));
    std::uint32_t seed = 1;
    for (int y = 0; y < 100; ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < kSize.width(); ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[x] = qRgb(int(seed >> 24), int(seed >> 16 & 0xFF), int(seed >> 8 & 0xFF));
      }
    }
    fs::create_directories(originals_);
    EXPECT_TRUE(picture.save(QString::fromStdString(originals_ + "Capture_0.png"), "PNG"));
    SaveBmpFile(picture, originals_ + "Capture_3.bmp");
    fs::remove(ScreensFolder() + "Capture_0.bmp");
  }

  // Runs the effect in place over both captures to its end, counting the stop points of its work,
  // then again with Annulla pressed at the first of them, the middle one and the last, the work
  // held there until the press: each time the batch ends before it has done every capture, and
  // each capture keeps either its old file, as it was, or its whole new one, of the effect's size
  // and extension.
  void StopAtStopPoints(const std::string& effect, const QSize& made, const std::string& extension,
                        const std::function<void(TEffettiBatchThread&)>& set) {
    SCOPED_TRACE(effect);
    PutBack();
    long points = 0;
    {
      test::StopPointHold counting;
      auto job = Job(effect);
      job->InPlace = true;
      set(*job);
      test::RunDriven(std::move(job), false);
      points = counting.Passed();
    }
    ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_GE(points, 2) << "the work has no stop points";
    for (const long at : {1L, points / 2, points}) {
      SCOPED_TRACE("Annulla at stop point " + std::to_string(at) + " of " + std::to_string(points));
      PutBack();
      StopAt(at, effect, set);
      int done = 0;
      CheckCaptures(made, extension, done);
      EXPECT_LT(done, 2) << "the batch did every capture";
    }
  }

 private:
  void PutBack() {
    for (const auto& [n, file] : files_) {
      for (const char* old : {".BMP", ".PNG"}) fs::remove(ScreensFolder() + "Capture_" + std::to_string(n) + old);
      fs::copy_file(originals_ + file, ScreensFolder() + file, fs::copy_options::overwrite_existing);
      PathOf(n);
      DC->TblScreens->Edit();
      DC->TblScreens->FieldByName("Path")->SetAsString(ScreensFolder() + file);
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();
  }

  void StopAt(long point, const std::string& effect, const std::function<void(TEffettiBatchThread&)>& set) {
    test::StopPointHold hold(point);
    auto job = Job(effect);
    job->InPlace = true;
    set(*job);
    bool pressed = false;
    TProgressModel ended;
    test::RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
      if (!pressed && w.Job() && hold.Held()) {
        pressed = true;
        w.BtnAnnulla()->click();
        hold.Release();
      }
      if (!w.Job()) ended = w.Model();
      test::CloseWhenFinished(w);
    });
    ASSERT_TRUE(pressed) << "the batch never reached the stop point";
    EXPECT_EQ(ended.Label, "Interrotto dall'utente");
    EXPECT_TRUE(boxes.boxes.empty());
  }

  void CheckCaptures(const QSize& made, const std::string& extension, int& done) {
    std::set<std::string> left, named = {"Capture_2.bmp"};
    for (const auto& entry : fs::directory_iterator(ScreensFolder()))
      if (entry.is_regular_file() && entry.path().filename().string().rfind("Capture_", 0) == 0)
        left.insert(entry.path().filename().string());
    for (const auto& [n, file] : files_) {
      const std::string path = PathOf(n);
      named.insert(fs::path(path).filename().string());
      if (path == ScreensFolder() + file) {
        std::string now, was;
        ASSERT_TRUE(ReadWholeFile(path, now) && ReadWholeFile(originals_ + file, was));
        EXPECT_TRUE(now == was) << file << " was changed";
      } else {
        ++done;
        EXPECT_EQ(path, ScreensFolder() + "Capture_" + std::to_string(n) + extension);
        EXPECT_EQ(LoadPictureFile(path).size(), made) << path;
      }
    }
    EXPECT_EQ(left, named) << "files beside the ones the catalog names";
  }

  const std::string originals_ = home_.Path() + "originals/";
  const std::map<int, std::string> files_ = {{0, "Capture_0.png"}, {3, "Capture_3.bmp"}};
};

// Under a blur, Annulla ends the batch wherever the work on a capture is (reading it, converting
// it, blurring it, writing it), before the capture at work is changed.
TEST_F(LargeCaptures, AnEffectStopsAtTheNextStopPointAfterAnnulla) {
  StopAtStopPoints("GaussianBlur", kSize, ".BMP", [](TEffettiBatchThread& job) { job.Amount = 8; });
}

// The same for the effects that make PNG files, wherever the work is: drawing the capture
// into the PNG, cutting its edges, casting its shadow, fitting the mask, compressing and
// writing the file.
TEST_F(LargeCaptures, APngEffectStopsAtTheNextStopPointAfterAnnulla) {
  // A mask of another size, which is resized to the capture's and turned grey.
  const std::string mask = home_.Path() + "mask.PNG";
  TPngPicture::CreateBlank(2, 8, 400, 300)->SaveToFile(mask);
  const QSize torn = kSize + QSize(20, 20);
  StopAtStopPoints("Fracture", torn, ".PNG", [](TEffettiBatchThread&) {});
  StopAtStopPoints("DropShadow", torn, ".PNG", [](TEffettiBatchThread&) {});
  StopAtStopPoints("TransparencyMask", kSize, ".PNG",
                   [&mask](TEffettiBatchThread& job) { job.MaskPath = mask; });
}

}  // namespace
}  // namespace ravelo
