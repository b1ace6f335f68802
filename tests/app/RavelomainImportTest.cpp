#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "capture/CaptureController.h"
#include "capture/Imagefiles.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Visualprogress.h"
#include "imaging/Pictureformats.h"
#include "foundation/AtomicFile.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Conversioni.h"
#include "imaging/JpgImg.h"
#include "imaging/Pngcodec.h"
#include "platform/HandBack.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/support/Component.h"
#include "tests/support/Display.h"
#include "tests/support/StopPointHold.h"
#include "tests/support/EventPump.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The main window over a private catalog and a private hand-back folder.
class ImportCommands : public test::CatalogFixture {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1); }
  void TearDown() override {
    window_.reset();
    FormRaveloMain = nullptr;
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  TFormRaveloMain& Main() {
    if (!window_) {
      window_ = std::make_unique<TFormRaveloMain>();
      FormRaveloMain = window_.get();
    }
    return *window_;
  }
  static std::string Capture(int n, const char* extension = ".bmp") {
    return ScreensFolder() + CaptureFileName(n) + extension;
  }
  // A picture whose pixel (x, y) is (x, y, 7), so that a stored copy shows it is whole.
  static QImage Picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x, y, 7));
    return image;
  }
  static bool SamePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
  }
  static bool WaitFor(const std::function<bool()>& done) { return test::PumpUntil(done); }
  std::int64_t HandBack(std::string_view bytes) {
    const auto file = platform::WriteHandBackFile(bytes);
    EXPECT_TRUE(file.has_value());
    EXPECT_TRUE(Tell(file.value_or(platform::HandBackId{})));
    return file.value_or(platform::HandBackId{}).Number;
  }
  bool Tell(const platform::HandBackId& file) { return platform::SendHandBack(Main().Capture().HandBack->Window(), file); }
  // The identity a file under hand-back name n has now.
  platform::HandBackId IdOf(std::int64_t n) {
    struct stat st {};
    ::stat(HandBackPath(n).c_str(), &st);
    return {n, static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint32_t>(st.st_dev)};
  }
  std::string HandBackPath(std::int64_t n) { return platform::HandBackFolder() + "/" + platform::HandBackFileName(n); }

  std::unique_ptr<TFormRaveloMain> window_;
};

TEST_F(ImportCommands, FilesBecomeConsecutiveCapturesAndAnUnreadableOneIsReportedByName) {
  const QImage picture = Picture(40, 30);
  const std::string bmp = home_.Path() + "a.bmp", png = home_.Path() + "b.PnG", jpeg = home_.Path() + "c.jpeg",
                    damaged = home_.Path() + "damaged.bmp";
  SaveBmpFile(picture, bmp);
  QImage translucent(20, 10, QImage::Format_ARGB32);
  translucent.fill(qRgba(255, 0, 0, 100));
  ASSERT_TRUE(translucent.save(QString::fromStdString(png), "PNG"));
  ASSERT_TRUE(BitmapToJpegFile(picture, jpeg));
  std::ofstream(damaged) << "BM not really";
  test::BoxRecorder boxes;
  const std::string gone = home_.Path() + "gone.jpg";
  Main().Capture().AddImageFiles({bmp, damaged, png, jpeg, gone});

  EXPECT_EQ(Main().HighestIndex, 2);
  EXPECT_TRUE(SamePixels(LoadBmpFile(Capture(0)), picture));
  TPngPicture stored;
  stored.LoadFromFile(Capture(1, ".png"));
  ASSERT_EQ(stored.Width(), 20);
  ASSERT_NE(stored.AlphaScanline(0), nullptr);
  EXPECT_EQ(stored.AlphaScanline(0)[0], 100);
  EXPECT_EQ(LoadBmpFile(Capture(2)).size(), picture.size());
  EXPECT_FALSE(fs::exists(GetTempFolder() + "Convert.bmp"));
  ASSERT_FALSE(boxes.boxes.empty());
  const std::string& report = boxes.boxes.back().text;
  EXPECT_NE(report.find(damaged), std::string::npos);
  // A file that cannot be read is told with the system's reason, whatever its format.
  EXPECT_NE(report.find(FileErrorText("Cannot open file", gone, ENOENT)), std::string::npos) << report;
  EXPECT_TRUE(fs::exists(damaged)) << "the file that could not be added stays where it is";
  EXPECT_EQ(report.find("a.bmp"), std::string::npos);
  EXPECT_EQ(report.find("b.PnG"), std::string::npos);
}

// "Carica da file" runs as a job: Annulla, pressed once the first file is stored, ends it
// there; the capture stored before stays and the files after it are not added.
TEST_F(ImportCommands, AnnullaWhileFilesAreLoadedKeepsWhatWasStoredBefore) {
  std::vector<std::string> files;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    files.push_back(home_.Path() + name);
    SaveBmpFile(Picture(40, 30), files.back());
  }
  test::BoxRecorder boxes;
  bool pressed = false;
  SetStoreStepHook([&](TStoreStep step, int n) {
    if (step == TStoreStep::TableSaved && n == 0 && FormVisualProgress && FormVisualProgress->Job()) {
      FormVisualProgress->BtnAnnulla()->click();
      pressed = true;
    }
  });
  Main().Capture().AddImageFiles(files);
  SetStoreStepHook(nullptr);

  ASSERT_TRUE(pressed) << "the first file was not stored under the progress window";
  EXPECT_EQ(Main().HighestIndex, 0);
  EXPECT_TRUE(fs::exists(Capture(0)));
  EXPECT_FALSE(fs::exists(Capture(1))) << "a file after Annulla was added";
  EXPECT_EQ(DC->TblScreens->RecordCount(), 1);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// The strip shows each file's capture as soon as it is stored, while the job goes on with the
// next file: it does not wait for the end of the job.
TEST_F(ImportCommands, TheStripShowsEachCaptureAsItIsStored) {
  std::vector<std::string> files;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    files.push_back(home_.Path() + name);
    SaveBmpFile(Picture(40, 30), files.back());
  }
  ProgramSettings.DimAnteprime = 64;
  Main().resize(900, 700);
  Main().show();
  QApplication::processEvents();
  std::vector<std::vector<int>> shown;  // the strip's captures as each store begins
  SetStoreStepHook([&](TStoreStep step, int) {
    if (step != TStoreStep::Begun || !FormVisualProgress || !FormVisualProgress->Job()) return;
    std::vector<int> rows;
    for (const auto& entry : Main().CatalogView().StripEntries) rows.push_back(entry->ImgIndex);
    shown.push_back(rows);
  });
  Main().Capture().AddImageFiles(files);
  SetStoreStepHook(nullptr);
  EXPECT_EQ(shown, (std::vector<std::vector<int>>{{}, {0}, {0, 1}}));
}

// Annulla while the second of two files is read, held half way through its decode or at the
// first stop point after it (the rest of its reading, or its capture being readied): the job
// ends there with the first file stored and nothing of the second (no file, thumbnail or row),
// whatever its format.
TEST_F(ImportCommands, AnnullaWithinAPictureDropsItWholeAndKeepsTheOneBefore) {
  const struct {
    const char* extension;
    std::function<void(const QImage&, const std::string&)> save;
    std::function<void(const std::string&)> decode;
  } formats[] = {
      {".jpg", [](const QImage& p, const std::string& path) { ASSERT_TRUE(BitmapToJpegFile(p, path)); },
       [](const std::string& path) { TJPEGImage().LoadFromFile(path); }},
      {".png", [](const QImage& p, const std::string& path) { ASSERT_TRUE(p.save(QString::fromStdString(path), "PNG")); },
       [](const std::string& path) { TPngPicture().LoadFromFile(path); }},
      {".bmp", [](const QImage& p, const std::string& path) { SaveBmpFile(p, path); },
       [](const std::string& path) { LoadImageAsBitmap(path); }},
  };
  constexpr int kRows = 256;
  test::JobBoxRecorder boxes;
  // Runs the load under hold, pressing Annulla once it holds the work; whether it did.
  const auto load = [&](const std::vector<std::string>& files, test::StopPointHold& hold) {
    bool pressed = false;
    test::WindowDriver driver([&](TFormVisualProgress& window) {
      if (!pressed && window.Job() && hold.Held()) {
        window.BtnAnnulla()->click();
        pressed = true;
        hold.Release();
      }
      test::CloseWhenFinished(window);
    });
    Main().Capture().AddImageFiles(files);
    return pressed;
  };
  for (const auto& format : formats) {
    const std::string first = home_.Path() + "first" + format.extension,
                      second = home_.Path() + "second" + format.extension;
    format.save(Picture(16, 16), first);
    format.save(Picture(16, kRows), second);
    // The stop points that the whole load of the first file passes, and the decode of the second.
    long before = 0, decode = 0;
    {
      test::StopPointHold counting;
      load({first}, counting);
      before = counting.Passed();
    }
    {
      const test::StopPointHold counting;
      const std::atomic<bool> never{false};
      const TStopScope stoppable(&never);
      format.decode(second);
      decode = counting.Passed();
    }
    ASSERT_GE(decode, kRows / 16) << format.extension << ": the decode does not ask at every band of rows";
    for (const long at : {decode / 2, decode + 1}) {
      SCOPED_TRACE(std::string(format.extension) + ": Annulla at stop point " + std::to_string(at) + " of the " +
                   std::to_string(decode) + " of the second picture's decode");
      const int stored = Main().HighestIndex;
      const int rows = DC->TblScreens->RecordCount();
      test::StopPointHold hold(before + at);
      ASSERT_TRUE(load({first, second}, hold)) << "the load of the second picture never got there";
      EXPECT_EQ(Main().HighestIndex, stored + 1) << "the first file is not kept alone";
      EXPECT_EQ(DC->TblScreens->RecordCount(), rows + 1);
      EXPECT_TRUE(fs::exists(Capture(stored + 1, format.extension == std::string(".png") ? ".png" : ".bmp")));
      for (const char* extension : {".bmp", ".png"})
        EXPECT_FALSE(fs::exists(Capture(stored + 2, extension))) << "the stopped picture has a file";
      EXPECT_FALSE(fs::exists(ThumbnailFileName(stored + 2))) << "the stopped picture has a thumbnail";
    }
  }
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// Names typed in the open dialog under its first filter (BMP files): the PNG the filter hides
// is added as well, and a name that is not there is reported by name; none is dropped.
TEST_F(ImportCommands, EveryFileNamedInTheOpenDialogIsAddedOrReported) {
  const QImage picture = Picture(40, 30);
  SaveBmpFile(picture, home_.Path() + "a.bmp");
  ASSERT_TRUE(picture.save(QString::fromStdString(home_.Path() + "b.png"), "PNG"));
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);  // the same dialog everywhere
  test::BoxRecorder boxes;
  test::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(home_.Path()));
    // The folder listed, as it is by the time a user types.
    auto* list = dialog->findChild<QListView*>("listView");
    EXPECT_TRUE(WaitFor([&] {
      const QModelIndex folder = list->rootIndex();
      for (int row = 0; row < list->model()->rowCount(folder); ++row)
        if (list->model()->index(row, 0, folder).data().toString() == "a.bmp") return true;
      return false;
    }));
    // Typed into the focused field: the dialog writes the names its list selects over the
    // field's text while the field is without focus, as the window may still be on showing.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    dialog->activateWindow();
    name->setFocus();
    ASSERT_TRUE(WaitFor([&] { return name->hasFocus(); })) << "the name field never got the focus";
    name->setText(R"("a.bmp" "b.png" "missing.bmp")");
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
    if (dialog->isVisible()) dialog->reject();
  });
  Main().findChild<QAction*>("PopAggiungiFile")->trigger();
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);

  EXPECT_EQ(Main().HighestIndex, 1);
  EXPECT_TRUE(SamePixels(LoadBmpFile(Capture(0)), picture));
  EXPECT_TRUE(fs::exists(Capture(1, ".png"))) << "the PNG the filter hid";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(home_.Path() + "missing.bmp"), std::string::npos) << boxes.boxes[0].text;
}

TEST_F(ImportCommands, OpenDialogFilterListsThePictureTypes) {
  EXPECT_EQ(ImageFileFilter(),
            "File BMP (*.bmp)|*.BMP| File PNG (*.png)|*.PNG| File JPEG (*.jpg)|*.JPG| File GIF (*.gif)|*.GIF| "
            "Tutti i file (*.*)|*.*");
}

TEST_F(ImportCommands, ClipboardPictureIsAddedAndTextAloneAddsNothing) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("only text"));
  Main().Capture().AddClipboardImage();
  EXPECT_EQ(Main().HighestIndex, -1);
  EXPECT_FALSE(fs::exists(ScreensDatPath()));

  const QImage picture = Picture(33, 21);
  clipboard->setImage(picture);
  Main().Capture().AddClipboardImage();
  EXPECT_EQ(Main().HighestIndex, 0);
  EXPECT_TRUE(SamePixels(LoadBmpFile(Capture(0)), picture));

  // Ctrl+V in the strip.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::sendEvent(test::Component<QScrollBar>(Main(), "ScrollAnteprime"), &release);
  EXPECT_EQ(Main().HighestIndex, 1);
}

// A picture that cannot be stored (here its file's name is taken by a folder) is kept where the
// user finds it, and the message names the place.
TEST_F(ImportCommands, AClipboardPictureThatCannotBeAddedIsKeptAndNamed) {
  const QImage picture = Picture(33, 21);
  QGuiApplication::clipboard()->setImage(picture);
  fs::create_directories(Capture(0));
  test::BoxRecorder boxes;
  Main().Capture().AddClipboardImage();
  EXPECT_EQ(Main().HighestIndex, -1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string kept = UserSubFolder("Recovered") + "Clipboard.bmp";
  EXPECT_NE(boxes.boxes[0].text.find(kept), std::string::npos) << boxes.boxes[0].text;
  EXPECT_TRUE(SamePixels(LoadBmpFile(kept), picture));
}

// A page far taller than wide gets a thumbnail of one pixel by 256 and is stored.
TEST_F(ImportCommands, AVeryTallNarrowHandBackIsStoredWithItsThumbnail) {
  REQUIRE_DISPLAY();
  test::BoxRecorder boxes;
  const QImage page = Picture(2, 600);
  const std::int64_t number = HandBack(EncodeBmp(page));
  ASSERT_TRUE(WaitFor([&] { return Main().HighestIndex == 0 || !boxes.boxes.empty(); }));
  ASSERT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  EXPECT_TRUE(SamePixels(LoadBmpFile(Capture(0)), page));
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(0)).size(), QSize(1, 256));
  EXPECT_FALSE(fs::exists(HandBackPath(number)));
}

TEST_F(ImportCommands, HandBacksAreStoredOnceEachAndTheirFilesRemoved) {
  REQUIRE_DISPLAY();
  const std::string events = home_.Path() + "events.txt";
  ProgramSettings.EvtCatturaBrowser =
      "/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'a').write(sys.argv[2] + chr(10))\" " + events +
      " [TblScreens.ImgIndex]";
  const QImage page = Picture(50, 40);
  const std::string bmp = EncodeBmp(page);
  const std::int64_t first = HandBack(bmp);
  const std::int64_t second = HandBack(bmp);
  ASSERT_TRUE(WaitFor([&] { return Main().HighestIndex == 1; }));
  EXPECT_TRUE(SamePixels(LoadBmpFile(Capture(1)), page));
  EXPECT_FALSE(fs::exists(HandBackPath(first)));
  EXPECT_FALSE(fs::exists(HandBackPath(second)));
  // The two post-capture commands run side by side, so their lines may come in either order.
  ASSERT_TRUE(WaitFor([&] {
    std::stringstream text;
    text << std::ifstream(events).rdbuf();
    return text.str() == "0\n1\n" || text.str() == "1\n0\n";
  }));

  // Kept back while captures are not allowed, stored when they are again.
  Main().CaptureAllowed = false;
  const std::int64_t held = HandBack(bmp);
  const std::int64_t alsoHeld = HandBack(bmp);
  ASSERT_TRUE(WaitFor([&] { return Main().Capture().PendingHandBacks.size() == 2; })) << "the two hand-backs never arrived";
  EXPECT_EQ(Main().HighestIndex, 1);
  EXPECT_TRUE(fs::exists(HandBackPath(held)));
  Main().CaptureAllowed = true;
  ASSERT_TRUE(WaitFor([&] { return Main().HighestIndex == 3; }));
  EXPECT_FALSE(fs::exists(HandBackPath(held)));
  EXPECT_FALSE(fs::exists(HandBackPath(alsoHeld)));
  EXPECT_TRUE(Main().Capture().PendingHandBacks.empty());
  EXPECT_EQ(Main().HighestIndex, 3) << "stored once";
}

TEST_F(ImportCommands, DamagedLinkedAndUnknownHandBacksAreRefused) {
  REQUIRE_DISPLAY();
  test::BoxRecorder boxes;
  const std::int64_t damaged = HandBack("BM damaged");
  ASSERT_TRUE(WaitFor([&] { return boxes.boxes.size() == 1; }));
  // Told in the user's language, as the rest of the box.
  EXPECT_NE(boxes.boxes[0].text.find("Il file non \xC3\xA8 un'immagine bitmap valida."), std::string::npos)
      << boxes.boxes[0].text;
  // What could not be added is kept for the user, and the message says where.
  const std::string kept = UserSubFolder("Recovered") + platform::HandBackFileName(damaged) + ".bmp";
  EXPECT_NE(boxes.boxes[0].text.find(kept), std::string::npos) << boxes.boxes[0].text;
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(kept, bytes));
  EXPECT_EQ(bytes, "BM damaged");
  EXPECT_FALSE(fs::exists(HandBackPath(damaged)));

  const std::string outside = home_.Path() + "outside.bmp";
  SaveBmpFile(Picture(10, 10), outside);
  ::symlink(outside.c_str(), HandBackPath(7).c_str());
  ASSERT_TRUE(Tell(IdOf(7)));
  ASSERT_TRUE(WaitFor([&] { return boxes.boxes.size() == 2; }));
  EXPECT_FALSE(fs::exists(fs::symlink_status(HandBackPath(7))));
  EXPECT_TRUE(fs::exists(outside));

  // Only "Quembi_<n>" in the folder is ever read.
  SaveBmpFile(Picture(10, 10), platform::HandBackFolder() + "/Quembi_8.bmp");
  SaveBmpFile(Picture(10, 10), home_.Path() + "Quembi_9");
  ASSERT_TRUE(Tell(IdOf(8)));
  ASSERT_TRUE(Tell(IdOf(9)));
  // A damaged one sent after them is refused with a box: once it has come, so have they.
  const std::int64_t marker = HandBack("BM damaged");
  ASSERT_TRUE(WaitFor([&] { return boxes.boxes.size() >= 3; })) << "the damaged hand-back was never refused";
  EXPECT_EQ(boxes.boxes.size(), 3u);
  EXPECT_NE(boxes.boxes[2].text.find(platform::HandBackFileName(marker)), std::string::npos) << boxes.boxes[2].text;
  EXPECT_EQ(Main().HighestIndex, -1);
}

// A companion killed while it wrote left an empty "Quembi_0"; the next one, with another runtime
// folder, wrote its page as "Quembi_0" there. The leftover is not the page told of: nothing is
// stored, no box is shown, and the leftover is not touched. The page itself is stored.
TEST_F(ImportCommands, AFileLeftUnderTheNameOfAPageIsNotTakenForIt) {
  REQUIRE_DISPLAY();
  test::BoxRecorder boxes;
  Main();
  std::ofstream(HandBackPath(0)) << "";
  const std::string ours = platform::HandBackFolder();
  test::TempDir otherRuntime;
  ::setenv("XDG_RUNTIME_DIR", otherRuntime.Path().c_str(), 1);
  const auto elsewhere = platform::WriteHandBackFile(EncodeBmp(Picture(12, 8)));
  ::setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
  ASSERT_TRUE(elsewhere.has_value());
  ASSERT_EQ(elsewhere->Number, 0);
  ASSERT_TRUE(Tell(*elsewhere));
  // A page sent after it shows that the first one was dealt with.
  const std::int64_t page = HandBack(EncodeBmp(Picture(20, 10)));
  ASSERT_TRUE(WaitFor([&] { return Main().HighestIndex == 0; })) << "the page sent after it was not stored";
  EXPECT_EQ(page, 1);
  EXPECT_TRUE(SamePixels(LoadBmpFile(Capture(0)), Picture(20, 10)));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  EXPECT_TRUE(fs::exists(ours + "/Quembi_0"));
}

TEST_F(ImportCommands, WebCaptureStartsTheCompanionWithItsArgumentsAndNoShell) {
  REQUIRE_DISPLAY();
  // A stand-in companion that writes down the arguments it was given, one a line.
  const std::string program = GetAppSubFolder("Quembi") + "Quembi";
  ASSERT_FALSE(fs::exists(program)) << "a companion is already in the test program's folder";
  const std::string record = home_.Path() + "args";
  std::string shown;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text().toStdString();
      box->accept();
    }
  });
  Main().findChild<QAction*>("QuembiMenuItem")->trigger();  // no companion yet
  EXPECT_EQ(shown.rfind("Trying to open \"" + program + "\"", 0), 0u) << shown;

  fs::create_directories(fs::path(program).parent_path());  // the program folder is only read
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$XDG_RUNTIME_DIR/args.part\"\n"
                            "mv \"$XDG_RUNTIME_DIR/args.part\" \"$XDG_RUNTIME_DIR/args\"\n";
  fs::permissions(program, fs::perms::owner_all);
  const std::string language = "Lingua $(touch " + home_.Path() + "shell); x";
  ProgramSettings.Lingua = language;
  Main().findChild<QAction*>("QuembiTrayItem")->trigger();
  const bool started = WaitFor([&] { return fs::exists(record); });
  fs::remove_all(fs::path(program).parent_path());
  ASSERT_TRUE(started);
  std::ifstream lines(record);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(lines, line);) arguments.push_back(line);
  EXPECT_EQ(arguments, (std::vector<std::string>{language, std::to_string(Main().Capture().HandBack->Window())}));
  EXPECT_FALSE(fs::exists(home_.Path() + "shell"));
}

}  // namespace
}  // namespace ravelo
