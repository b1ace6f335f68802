#include "catalog/Effettibatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// Captures 0 and 3 of 8000 x 6000 pixels, the size of a tall page, one a PNG file and one a BMP
// file, put back as they were before each batch. Their top third is a photo's grain, which
// takes seconds to compress, so that the batch is still at work when Annulla is pressed
// however fast the machine.
class LargeCaptures : public BatchEffects {
 protected:
  using Clock = std::chrono::steady_clock;

  LargeCaptures() {
    QImage picture(8000, 6000, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 140));
    std::uint32_t seed = 1;
    for (int y = 0; y < 2000; ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < 8000; ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[x] = qRgb(int(seed >> 24), int(seed >> 16 & 0xFF), int(seed >> 8 & 0xFF));
      }
    }
    fs::create_directories(originals_);
    EXPECT_TRUE(picture.save(QString::fromStdString(originals_ + "Capture_0.png"), "PNG"));
    SaveBmpFile(picture, originals_ + "Capture_3.bmp");
    fs::remove(ScreensFolder() + "Capture_0.bmp");
  }

  // Runs the effect in place with Annulla pressed pressAfterMs after the start: the batch ends
  // within a second of it, and each capture keeps either its old file, as it was, or its whole
  // new one, of the effect's size and extension.
  void StopAfter(const std::string& effect, int pressAfterMs, const QSize& made, const std::string& extension,
                 const std::function<void(TEffettiBatchThread&)>& set) {
    SCOPED_TRACE(effect + ": Annulla " + std::to_string(pressAfterMs) + " ms after the start");
    for (const auto& [n, file] : files_) {
      for (const char* old : {".BMP", ".PNG"}) fs::remove(ScreensFolder() + "Capture_" + std::to_string(n) + old);
      fs::copy_file(originals_ + file, ScreensFolder() + file, fs::copy_options::overwrite_existing);
      PathOf(n);
      DC->TblScreens->Edit();
      DC->TblScreens->FieldByName("Path")->SetAsString(ScreensFolder() + file);
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();
    auto job = Job(effect);
    job->InPlace = true;
    set(*job);
    const Clock::time_point start = Clock::now();
    Clock::time_point pressed{}, ended{};
    test::RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
      if (w.Job() && pressed == Clock::time_point{} && Clock::now() - start >= std::chrono::milliseconds(pressAfterMs)) {
        pressed = Clock::now();
        w.BtnAnnulla()->click();
      }
      if (!w.Job() && ended == Clock::time_point{}) ended = Clock::now();
      test::CloseWhenFinished(w);
    });
    ASSERT_NE(pressed, Clock::time_point{}) << "the batch ended before Annulla was pressed";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - pressed).count(), 1000)
        << "the batch went on past a second after Annulla";
    EXPECT_TRUE(boxes.boxes.empty());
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
        EXPECT_EQ(path, ScreensFolder() + "Capture_" + std::to_string(n) + extension);
        EXPECT_EQ(LoadPictureFile(path).size(), made) << path;
      }
    }
    EXPECT_EQ(left, named) << "files beside the ones the catalog names";
  }

  const std::string originals_ = home_.Path() + "originals/";
  const std::map<int, std::string> files_ = {{0, "Capture_0.png"}, {3, "Capture_3.bmp"}};
};

// Under a blur that takes seconds on each capture, Annulla, pressed at any point of the work on
// a capture (reading it, converting it, blurring it, writing it), ends the batch within a second.
TEST_F(LargeCaptures, AnEffectStopsWithinASecondOfAnnulla) {
  for (int pressAfterMs : {150, 1000, 3000})
    StopAfter("GaussianBlur", pressAfterMs, QSize(8000, 6000), ".BMP", [](TEffettiBatchThread& job) {
      job.Amount = 40;
    });
}

// The same for the effects that make PNG files, wherever the work is: drawing the capture
// into the PNG, cutting its edges, casting its shadow, fitting the mask, compressing and
// writing the file.
TEST_F(LargeCaptures, APngEffectStopsWithinASecondOfAnnulla) {
  // A mask of another size, which is resized to the capture's and turned grey.
  const std::string mask = home_.Path() + "mask.PNG";
  TPngPicture::CreateBlank(2, 8, 400, 300)->SaveToFile(mask);
  const QSize torn(8020, 6020);
  for (int pressAfterMs : {150, 1000, 2000})
    StopAfter("Fracture", pressAfterMs, torn, ".PNG", [](TEffettiBatchThread&) {});
  StopAfter("DropShadow", 1500, torn, ".PNG", [](TEffettiBatchThread&) {});
  StopAfter("TransparencyMask", 1500, QSize(8000, 6000), ".PNG",
            [&mask](TEffettiBatchThread& job) { job.MaskPath = mask; });
}

}  // namespace
}  // namespace ravelo
