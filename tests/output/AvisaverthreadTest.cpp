// The slide-show job over a catalog of made-up captures, its video checked by ffprobe and
// ffmpeg, and the slide-show dialog's file name check.
#include "output/Avisaverthread.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>

#include "controls/ButtonEdit.h"
#include "controls/PngButton.h"
#include "imaging/Rawbmp.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/output/AviTestSupport.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Captures 0 to 3 of 64 x 48; 0, 1 and 3 are selected.
class AviSlideshow : public test::CatalogFixture {
 protected:
  // The member initialisers have already run, so out_ is set when the folder is made here. The
  // base fixture, which owns home_, is built before them.
  AviSlideshow() {
    test::MakeCaptureCatalog(4);
    Select({0, 1, 3});
    fs::create_directories(out_);
  }
  // A job is given the paths of the catalog files, so a selection has to be saved to disk before
  // the job is started.
  void Select(std::initializer_list<int> captures) {
    test::SelectCaptures(captures);
    DC->SaveCatalog();  // as the starter does
  }
  // A job as the command starts it, its file in the output folder, its compression chosen
  // without a dialog.
  std::unique_ptr<TAviSaverThread> Job(TAviCodec codec = TAviCodec::Uncompressed, int width = 64, int height = 48) {
    // The job keeps a pointer to error_ and a callback holding this, so it must not outlive the
    // fixture.
    auto job = std::make_unique<TAviSaverThread>(ScreensDatPath(), true, ExtraDatPath());
    job->Options.FileName = File();
    job->Options.Width = width;
    job->Options.Height = height;
    // Milliseconds a capture stays on screen: 500 gives two frames a second, which ffprobe reports
    // as "2/1".
    job->Options.FrameTime = 500;
    job->ChooseCompression = [this, codec](TAviCompression& compression) {
      // Counts how often the job asks for a compression, so a test can tell whether it got that
      // far.
      ++choices_;
      compression.Codec = codec;
      return true;
    };
    // The text of an error that ends the job arrives here; it stays empty after a success and
    // after a stop by the user.
    job->CaughtError = &error_;
    return job;
  }
  // Every job of a test writes to this same name, so the loops remove the file before their next
  // round.
  std::string File() const { return out_ + "f.avi"; }
  // Hidden files are listed too, so a partial file left under a dotted name would also show up.
  QStringList OutputFiles() const { return QDir(QString::fromStdString(out_)).entryList(QDir::Files | QDir::Hidden); }

  // The closing slash is needed, since File() appends the name directly.
  std::string out_ = home_.Path() + "video/";
  std::string error_;
  int choices_ = 0;
  test::JobBoxRecorder boxes_;
  test::TrayRecorder tray_;
};

TEST_F(AviSlideshow, ThreeCapturesAtHalfASecondInBothCodecs) {
  // Uncompressed frames must match the captures exactly. Motion JPEG loses detail, so its mean
  // channel difference may reach 3.
  for (const auto& [codec, name, tolerance] :
       {std::tuple{TAviCodec::Uncompressed, "rawvideo", 0.0}, {TAviCodec::MotionJpeg, "mjpeg", 3.0}}) {
    SCOPED_TRACE(name);
    test::RunDriven(Job(codec), false);
    EXPECT_EQ(error_, "");
    EXPECT_TRUE(boxes_.boxes.empty());
    const auto video = test::ProbeStream(File(), "v:0");
    EXPECT_EQ(video.at("codec_name"), name);
    EXPECT_EQ(video.at("width") + "x" + video.at("height"), "64x48");
    EXPECT_EQ(video.at("r_frame_rate"), "2/1");
    EXPECT_EQ(video.at("nb_read_frames"), "3");
    EXPECT_EQ(test::DecodeErrors(File()), "");
    const std::vector<QImage> frames = test::ExtractFrames(File());
    ASSERT_EQ(frames.size(), 3u);
    int frame = 0;
    // The frame number runs 0, 1, 2 while the captures are 0, 1, 3: the third frame must be
    // capture 3, because 2 is not selected.
    for (int n : {0, 1, 3}) {
      const test::TDifference d = test::ChannelDifference(frames[frame++], test::CapturePicture(n, 64, 48));
      EXPECT_LE(d.mean, tolerance) << "capture " << n;
    }
    // Percentages are cut, not rounded: two frames of three give 66%, not 67%.
    for (const char* step : {"Elaborazione immagine 1/3", "Creazione file 33% (1/3)", "Creazione file 66% (2/3)",
                             "Creazione file 100% (3/3)"})
      EXPECT_TRUE(tray_.Hinted(std::string("Operazione in corso: ") + step)) << step;
    EXPECT_EQ(OutputFiles(), QStringList{"f.avi"});
    fs::remove(File());
  }
}

// The window goes through the phases in order: the file is initialised while the first capture
// is prepared, then the frames are made and written, shown by how far that got, then the file
// is saved; the finished window still names the phase, not the saving.
TEST_F(AviSlideshow, TheWindowShowsEachPhaseInOrder) {
  TProgressModel finished;
  test::RunDriven(Job(), false, [&](TFormVisualProgress& w) {
    // The model is copied once the job is gone and the close button is enabled, and before
    // CloseWhenFinished can close the window.
    if (!w.Job() && w.Model().ChiudiEnabled) finished = w.Model();
    test::CloseWhenFinished(w);
  });
  EXPECT_EQ(error_, "");
  // Holds the place where each phase first appeared in the tray hints. The places must not
  // decrease, whatever other hints stand between them.
  std::vector<std::ptrdiff_t> at;
  for (const char* phase : {"Inizializzazione file", "Elaborazione immagine 1/3", "Creazione file 0% (0/3)",
                            "Creazione file 33% (1/3)", "Creazione file 100% (3/3)", "Salvataggio file in corso"}) {
    const auto found = std::find(tray_.hints.begin(), tray_.hints.end(), std::string("Operazione in corso: ") + phase);
    EXPECT_NE(found, tray_.hints.end()) << phase << " never showed";
    at.push_back(found - tray_.hints.begin());
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << ::testing::PrintToString(tray_.hints);
  const auto writing = std::find(tray_.hints.begin(), tray_.hints.end(), "Operazione in corso: Creazione file 0% (0/3)");
  // Looks only from the 0% hint onwards. Had that hint never shown, the range would be empty and
  // this would pass, but the loop above would already have failed.
  EXPECT_TRUE(std::none_of(writing, tray_.hints.end(),
                           [](const std::string& hint) { return hint.find("Elaborazione immagine") != std::string::npos; }))
      << "the frames' preparation shown while they are written: " << ::testing::PrintToString(tray_.hints);
  EXPECT_EQ(finished.Caption, "Creazione file");
  EXPECT_EQ(finished.Label, "Elaborazione terminata");
}

TEST_F(AviSlideshow, ACaptureWithoutItsFileGivesNoFrameAndATransparentOneIsFlattened) {
  fs::remove(ScreensFolder() + "Capture_1.bmp");
  // Capture 3 becomes a PNG whose left half is transparent.
  QImage half(64, 48, QImage::Format_ARGB32);
  // Columns 0 to 31 stay transparent and 32 to 63 become opaque blue, so one picture shows both
  // outcomes of flattening.
  half.fill(Qt::transparent);
  for (int y = 0; y < 48; ++y)
    for (int x = 32; x < 64; ++x) half.setPixel(x, y, qRgb(0, 0, 255));
  ASSERT_TRUE(half.save(QString::fromStdString(ScreensFolder() + "Capture_3.png"), "PNG"));
  CatalogStore store = CatalogStore::Live();
  ASSERT_TRUE(store.Locate(3));
  // The capture's record must point to the new PNG, and the catalog must be saved again, before
  // the job is built.
  store.SetPath(ScreensFolder() + "Capture_3.png");
  DC->SaveCatalog();
  ProgramSettings.ColoreSfondo = 0x0000FF00;  // green

  test::RunDriven(Job(), false);
  EXPECT_EQ(error_, "");
  // Three captures are selected and one has lost its file, which leaves two frames and no error.
  EXPECT_EQ(test::ProbeStream(File(), "v:0").at("nb_read_frames"), "2");
  const std::vector<QImage> frames = test::ExtractFrames(File());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(test::ChannelDifference(frames[0], test::CapturePicture(0, 64, 48)).max, 0);
  const QImage& flattened = frames[1];
  // Column 5 lies in the transparent half and takes the background colour; column 50 is opaque and
  // keeps its blue.
  EXPECT_EQ(flattened.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(flattened.pixel(50, 5), qRgb(0, 0, 255));
}

TEST_F(AviSlideshow, TheFitModesDrawACaptureIntoTheFrame) {
  TRawBMP capture;
  capture.CopyFromImage(test::CapturePicture(0, 64, 48));
  TRawBMP nearest, bilinear;
  nearest.SetSize(40, 30);
  bilinear.SetSize(40, 30);
  capture.Resize(nearest);
  capture.SmoothResize(bilinear);
  // The index is the fit mode: 0 takes the top left 40 x 30 pixels unscaled, 1 scales with Resize
  // and 2 with SmoothResize. The expected pictures come from the same TRawBMP methods, so the
  // match can be exact.
  const QImage expected[] = {test::CapturePicture(0, 64, 48).copy(0, 0, 40, 30), nearest.MemoryImage().copy(),
                             bilinear.MemoryImage().copy()};
  for (int mode : {0, 1, 2}) {
    auto job = Job(TAviCodec::Uncompressed, 40, 30);
    job->Options.ResizeMode = mode;
    test::RunDriven(std::move(job), false);
    const std::vector<QImage> frames = test::ExtractFrames(File());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(test::ChannelDifference(frames[0], expected[mode]).max, 0) << "mode " << mode;
    fs::remove(File());
  }
}

TEST_F(AviSlideshow, NoFrameAtAllEndsWithAMessageBeforeTheWriterRuns) {
  // Capture 2 keeps its file but is not selected, so it must not provide a frame.
  for (int n : {0, 1, 3}) fs::remove(ScreensFolder() + CaptureFileName(n) + ".bmp");
  test::RunDriven(Job(), false);
  EXPECT_EQ(error_, "Nessuna delle immagini selezionate è disponibile: il video non è stato creato.");
  // The compression was never asked for, so the job ended before that step.
  EXPECT_EQ(choices_, 0);
  EXPECT_TRUE(OutputFiles().isEmpty());
}

TEST_F(AviSlideshow, StoppingEndsQuietlyWithoutAFile) {
  // Covers two ways to stop: the compression callback returns false, as a cancelled dialog would,
  // or it accepts while the job itself is cancelled.
  for (bool inDialog : {true, false}) {
    SCOPED_TRACE(inDialog ? "compression cancelled" : "job cancelled");
    auto job = Job();
    // Taken before the job is moved into RunDriven. Moving the unique_ptr leaves the object where
    // it is, so the pointer holds while the callback runs.
    TAviSaverThread* running = job.get();
    job->ChooseCompression = [&](TAviCompression&) {
      if (!inDialog) running->Cancel();
      return !inDialog;
    };
    std::string label;
    test::RunDriven(std::move(job), false, [&](TFormVisualProgress& w) {
      // Overwritten at each call, so the last text seen before the window closes remains.
      label = w.Model().Label;
      test::CloseWhenFinished(w);
    });
    EXPECT_EQ(label, "Interrotto dall'utente");
    EXPECT_EQ(error_, "");
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_TRUE(OutputFiles().isEmpty());
  }
}

TEST_F(AviSlideshow, PassingTheSizeLimitOffersAnotherCodec) {
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "Motion JPEG tried" : "given up");
    // Answers the question about the size limit: yes leads to another choice of codec, no gives
    // up.
    test::BoxRecorder answers(retry ? kIdYes : kIdNo);
    error_.clear();
    auto job = Job();
    // A frame takes 64 x 48 x 3 = 9216 bytes. Two make 18432, three make 27648, so the limit is
    // passed at the third.
    job->MaxFileSize = 20000;  // two uncompressed frames of 9216 bytes fit, three do not
    job->ChooseCompression = [this](TAviCompression& compression) {
      // The first choice is uncompressed and any later one Motion JPEG, whose three frames stay
      // below the limit.
      compression.Codec = choices_++ == 0 ? TAviCodec::Uncompressed : TAviCodec::MotionJpeg;
      return true;
    };
    // Without this reset the second round would begin with Motion JPEG and never reach the limit.
    choices_ = 0;
    test::RunDriven(std::move(job), false);
    int questions = 0;
    for (const auto& box : answers.boxes) questions += box.caption == "Errore creazione video";
    EXPECT_EQ(questions, 1);
    if (retry) {
      EXPECT_EQ(error_, "");
      EXPECT_EQ(test::ProbeStream(File(), "v:0").at("nb_read_frames"), "3");
      EXPECT_EQ(OutputFiles(), QStringList{"f.avi"});
      fs::remove(File());
    } else {
      // Giving up ends in an error that names the limit, and the file begun is gone.
      EXPECT_NE(error_.find("20000 byte"), std::string::npos) << error_;
      EXPECT_TRUE(OutputFiles().isEmpty());
    }
  }
}

TEST_F(AviSlideshow, TheProposedSizeIsTheFirstCapturesOrTheStandardOne) {
  auto screens = CreateScreensTable();
  screens->LoadFromFileViaFormat(ScreensDatPath(), CreateCatalogFormat().get());
  EXPECT_EQ(DefaultAviFrameSize(*screens), QSize(64, 48));
  // The record is still in the table, but without its file there is no size to take, so the
  // standard one is proposed.
  fs::remove(ScreensFolder() + "Capture_0.bmp");
  EXPECT_EQ(DefaultAviFrameSize(*screens), QSize(320, 240));
  // There is no call to Next: the loop relies on Delete to bring up the following record until the
  // table is empty.
  screens->First();
  while (!screens->Eof()) screens->Delete();
  EXPECT_EQ(DefaultAviFrameSize(*screens), QSize(320, 240));
}

TEST(AviSaverDialog, TheFileNameMustEndWithAvi) {
  // Letter case does not matter, but the dot does: "/tmp/avi" ends with the letters and is still
  // refused.
  for (const auto& [name, accepted] :
       {std::pair{"/tmp/show.Avi", true}, {"/tmp/show.mp4", false}, {"/tmp/avi", false}}) {
    test::BoxRecorder boxes;
    auto* form = new TFormAviSaver;
    form->DefaultWidth = 800;
    form->DefaultFrameTime = 250;
    // Execute blocks until the dialog closes, so the input is queued first and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, form, [form, name = name] {
      form->EditFileName()->SetFileName(QString::fromUtf8(name));
      form->findChild<QComboBox*>("EditI_Adattamento")->setCurrentIndex(2);
      form->findChild<TPNGButton*>("BtnConferma")->click();
      // A refused name leaves the dialog open. Cancelling it lets Execute return, here without
      // options.
      if (form->isVisible()) form->findChild<TPNGButton*>("BtnAnnulla")->click();
    });
    const std::optional<TAviSaverOptions> options = form->Execute();
    int refusals = 0;
    for (const auto& box : boxes.boxes) refusals += box.text == "Il nome del file deve terminare con estensione '.avi'";
    EXPECT_EQ(refusals, accepted ? 0 : 1) << name;
    ASSERT_EQ(options.has_value(), accepted) << name;
    if (!accepted) continue;
    EXPECT_EQ(options->FileName, name);
    EXPECT_EQ(options->Width, 800);
    // The test sets only the default width and frame time, so 240 is the form's own default
    // height.
    EXPECT_EQ(options->Height, 240);
    EXPECT_EQ(options->FrameTime, 250);
    EXPECT_EQ(options->ResizeMode, 2);
  }
}

}  // namespace
}  // namespace ravelo
