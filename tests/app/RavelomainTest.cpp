#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/CatalogViewController.h"
#include "app/ImageEditController.h"
#include "app/Ravelomain.h"
#include "capture/CaptureController.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"
#include "catalog/Capturerepair.h"
#include "catalog/Zipperthread.h"
#include "catalog/Ricercachiave.h"
#include "catalog/Selectablepaintbox.h"
#include "catalog/Striprowpanel.h"
#include "catalog/VersionCheckerThread.h"
#include "controls/FlatPanel.h"
#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "imaging/Brush.h"
#include "imaging/Drawer.h"
#include "imaging/Effects.h"
#include "imaging/Maschere.h"
#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "output/MailController.h"
#include "output/Mailmanager.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/support/EventPump.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/HoldUntilStopped.h"
#include "tests/support/StopPointHold.h"
#include "tests/support/TempDir.h"
#include "tests/support/Component.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The main window over a catalog made by the capture storage, driven through its handlers as
// the user's clicks and keys reach them. Message boxes are answered by answer.
class MainWindow : public test::CatalogFixture {
 protected:
  void SetUp() override { Settle(); }
  void TearDown() override {
    window.reset();
    FormRaveloMain = nullptr;
    SetUnattended(false);
  }

  // The settings these tests rely on: thumbnails of 64 pixels cut from the top-left corner.
  static void Settle() {
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.PreviewStrategy = 1;
    ProgramSettings.StripColor = 15645350;
    ProgramSettings.LimiteUndo = 20;
    ProgramSettings.MinimizeOnClose = false;
    ProgramSettings.MetaAutoUpdate = false;
  }

  // Writes the catalog's files and empties the live tables: the window loads them itself.
  void MakeCatalog(int count) {
    test::MakeCaptureCatalog(count);
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
  }

  void Open() {
    window = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window.get();
    window->resize(900, 700);
    window->show();
    QApplication::processEvents();
    window->RefreshCatalogView();
    boxes.boxes.clear();
  }

  // A restart: the data module and the window again, from the files alone.
  void Restart() {
    window.reset();
    DC = nullptr;
    dc_ = std::make_unique<TDC>();
    DC = dc_.get();
    Settle();
    Open();
  }

  QAction* Item(const char* name) const {
    QAction* item = window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    EXPECT_NE(item, nullptr) << name;
    return item;
  }

  TFlatPanel* Row(int n) const {
    return test::Component<QWidget>(*window, "Anteprime")
        ->findChild<TFlatPanel*>(QStringLiteral("PnlPreview_%1").arg(n), Qt::FindDirectChildrenOnly);
  }

  // A press as the event loop delivers it, then what the loop does next: the queued handlers
  // and the deletions left for later.
  static void Press(QWidget* control, QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent press(type, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void ClickRow(int n) {
    TFlatPanel* row = Row(n);
    ASSERT_NE(row, nullptr) << n;
    Press(row);
  }

  void CheckRow(int n) {
    ASSERT_NE(Row(n), nullptr) << n;
    window->CatalogView().CheckBoxClick(Row(n)->findChild<TSelectablePaintBox*>());
  }

  // Whether the row of capture n shows a thumbnail picture.
  bool ShowsThumbnail(int n) const {
    auto* row = dynamic_cast<TStripRowPanel*>(Row(n));
    return row && row->Thumbnail && !row->Thumbnail->pixmap().isNull();
  }

  std::vector<int> PageIndices() const {
    std::vector<int> indices;
    for (const auto& entry : window->CatalogView().StripEntries) indices.push_back(entry->ImgIndex);
    return indices;
  }

  // An archive of captures 0 to 2, and the window open on a catalog that has 3 to 5 besides;
  // returns the archive's path.
  std::string ArchiveOfThreeUnderSix() {
    test::MakeCaptureCatalog(3);
    const std::string archive = home_.Path() + "three.rvl";
    {
      test::WindowDriver driver(test::CloseWhenFinished);
      SaveCatalogArchive(archive);
    }
    for (int n : {3, 4, 5})
      StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), test::CapturePicture(n, 64, 48), n,
                   false, true, 0, 0);
    DC->SaveCatalog();
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
    Open();
    return archive;
  }

  bool Asked(const std::string& text) const {
    for (const auto& box : boxes.boxes)
      if (box.text == text) return true;
    return false;
  }

  // Confirms the next program dialog that opens.
  static void ConfirmNextDialog(std::source_location where = std::source_location::current()) {
    test::WhenModal(
        [](QWidget* dialog) {
          auto* confirm = dialog->findChild<QAbstractButton*>("BtnConferma");
          ASSERT_TRUE(confirm) << "the dialog has no Conferma";
          confirm->click();
        },
        test::kModalWaitMs, where);
  }

  // Runs the program's own event loop, below the jobs' windows, with tick called every 5 ms
  // until it quits the loop; false when it did not within kWaitMs.
  static bool RunProgram(const std::function<void(QEventLoop& program)>& tick) {
    QEventLoop program;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] { tick(program); });
    driver.start(5);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &program, &QEventLoop::quit);
    deadline.start(test::kWaitMs);
    program.exec();
    return deadline.isActive();
  }

  test::BoxRecorder boxes{kIdYes};
  std::unique_ptr<TFormRaveloMain> window;
};

TEST_F(MainWindow, StripPagesThroughAThousandCaptures) {
  MakeCatalog(1000);
  Open();
  EXPECT_EQ(window->HighestIndex, 999);
  EXPECT_EQ(test::Component<QScrollBar>(*window, "ScrollAnteprime")->maximum(), 999);
  const int rows = window->CatalogView().StripRowsPerPage();
  ASSERT_GE(rows, 4);
  ASSERT_EQ(window->CatalogView().StripEntries.size(), static_cast<std::size_t>(rows));
  EXPECT_EQ(window->CatalogView().StripEntries.front()->ImgIndex, 0);
  EXPECT_FALSE(window->CatalogView().StripEntries.front()->Thumbnail.isNull());
  EXPECT_EQ(test::Component<TFlatPanel>(*window, "TtlAnteprime")->Caption().toStdString(),
            " Anteprime (0-" + std::to_string(rows - 1) + "/1000)");

  test::Component<QScrollBar>(*window, "ScrollAnteprime")->setValue(500);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window->CatalogView().FirstVisibleIndex, 500);
  EXPECT_EQ(window->CatalogView().StripEntries.front()->ImgIndex, 500);
  EXPECT_NE(Row(500), nullptr);
  EXPECT_EQ(Row(0), nullptr);
  // Only one page of rows exists, whatever the catalog's size.
  EXPECT_EQ(test::Component<QWidget>(*window, "Anteprime")
                ->findChildren<TFlatPanel*>(QString(), Qt::FindDirectChildrenOnly)
                .size(),
            rows);

  window->CatalogView().BtnUltimoClick();
  EXPECT_EQ(window->CatalogView().CurrentIndex, 999);
  EXPECT_EQ(PageIndices(), std::vector<int>{999});
  window->CatalogView().BtnPrimoClick();
  EXPECT_EQ(window->CatalogView().CurrentIndex, 0);
  EXPECT_EQ(window->CatalogView().FirstVisibleIndex, 0);
}

// Rows whose thumbnail files are gone (the shots of a series that never stopped, a restore) are
// shown at once without them, while their thumbnails are made from their images away from the
// window; each row takes its own as it comes. An image that cannot be read shows none.
TEST_F(MainWindow, RowsShownWithoutThumbnailsGetThemFromTheirImages) {
  MakeCatalog(4);
  for (int n : {1, 2, 3}) fs::remove(ThumbnailFileName(n));
  std::ofstream(ScreensFolder() + "Capture_3.bmp") << "not a picture";
  test::HoldUntilStopped hold;
  Open();
  ASSERT_EQ(PageIndices(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(ShowsThumbnail(0));
  for (int n : {1, 2, 3}) {
    EXPECT_FALSE(ShowsThumbnail(n)) << n;
    EXPECT_FALSE(fs::exists(ThumbnailFileName(n))) << n;
  }
  hold.Release();
  ASSERT_TRUE(test::PumpUntil([&] { return ShowsThumbnail(1) && ShowsThumbnail(2); }))
      << "rows 1 and 2 did not get their thumbnails";
  for (int n : {0, 1, 2}) {
    EXPECT_TRUE(fs::exists(ThumbnailFileName(n))) << n;
    EXPECT_FALSE(window->CatalogView().StripEntries[n]->Thumbnail.isNull()) << n;
  }
  EXPECT_FALSE(fs::exists(ThumbnailFileName(3)));
  EXPECT_FALSE(ShowsThumbnail(3));
  EXPECT_TRUE(window->CatalogView().StripEntries[3]->Thumbnail.isNull());
}

// A capture deleted while its thumbnail is being made: the making stops before the capture's
// files go, and no thumbnail of it is left.
TEST_F(MainWindow, ACaptureDeletedWhileItsThumbnailIsMadeKeepsNoThumbnail) {
  MakeCatalog(3);
  fs::remove(ThumbnailFileName(1));
  test::HoldUntilStopped hold;
  Open();
  ASSERT_TRUE(test::WaitUntil([&] { return hold.Holding() > 0; })) << "the thumbnail was not begun";
  CheckRow(1);
  window->CatalogView().BtnEliminaClick();
  ASSERT_FALSE(LocateImageRow(*DC->TblScreens, 1));
  EXPECT_EQ(hold.Holding(), 0) << "the deleted capture's thumbnail is still being made";
  hold.Release();
  QCoreApplication::processEvents();
  std::set<std::string> thumbnails;
  for (const auto& entry : fs::directory_iterator(fs::path(ThumbnailFileName(0)).parent_path()))
    thumbnails.insert(entry.path().filename());
  EXPECT_EQ(thumbnails, (std::set<std::string>{"Thumb0.tmb", "Thumb2.tmb"}));
  EXPECT_EQ(PageIndices(), (std::vector<int>{0, 2}));
}

// The exit while thumbnails are being made and more wait: the one being made stops, the rest is
// dropped, and none is written after the window has gone.
TEST_F(MainWindow, AnExitWhileThumbnailsAreMadeDropsThem) {
  MakeCatalog(40);
  for (int n = 0; n < 40; ++n) fs::remove(ThumbnailFileName(n));
  test::HoldUntilStopped hold;
  Open();
  ASSERT_GT(window->CatalogView().StripEntries.size(), 1u);
  ASSERT_TRUE(test::WaitUntil([&] { return hold.Holding() > 0; })) << "no thumbnail was begun";
  window->RequestExit();
  ASSERT_FALSE(window->isVisible());
  EXPECT_EQ(hold.Holding(), 0) << "a thumbnail is still being made after the exit";
  hold.Release();
  EXPECT_TRUE(fs::is_empty(fs::path(ThumbnailFileName(0)).parent_path()));
}

// A window made while the start reads the catalog is made and shown without touching the tables:
// showing it sizes the strip, which must not read tables that are still being loaded. Here the
// load stands still at its start, with the table closed as a load leaves it for a while, until
// the window is shown; the strip counts the captures once they are in.
TEST_F(MainWindow, AWindowMadeWhileTheCatalogLoadsIsShownKeepingOffIt) {
  MakeCatalog(3);
  std::promise<void> held, shown;
  DC->TblScreens->OnLoad = [&held, done = shown.get_future().share()](TzorCustomMemTable* table,
                                                                      TzorMemTableStorageType, TStream*) {
    table->Close();
    held.set_value();
    done.wait_for(std::chrono::milliseconds(test::kWaitMs));
  };
  DC->StartLoadingCatalog([] {});
  ASSERT_EQ(held.get_future().wait_for(std::chrono::milliseconds(test::kWaitMs)), std::future_status::ready)
      << "the load did not begin";
  window = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = window.get();
  struct ShowWatch : QObject {
    TFormRaveloMain* form = nullptr;
    std::promise<void>* shown = nullptr;
    std::optional<bool> allowedWhenShown;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show && !allowedWhenShown) {
        allowedWhenShown = form->CaptureAllowed;
        shown->set_value();
      }
      return false;
    }
  } watch;
  watch.form = window.get();
  watch.shown = &shown;
  window->installEventFilter(&watch);
  window->ShowCatalogOnceRead();
  window->removeEventFilter(&watch);
  DC->TblScreens->OnLoad = nullptr;
  ASSERT_TRUE(watch.allowedWhenShown.has_value()) << "the window was not shown";
  EXPECT_FALSE(*watch.allowedWhenShown) << "the strip could read the tables while they loaded";
  EXPECT_TRUE(window->CaptureAllowed);
  EXPECT_EQ(PageIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(test::Component<TFlatPanel>(*window, "TtlAnteprime")->Caption(), QStringLiteral(" Anteprime (0-2/3)"));
}

TEST_F(MainWindow, ThumbnailSizeMenuChangesTheRows) {
  MakeCatalog(40);
  Open();
  const auto item = [this](const char* name) { return window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly); };
  item("PopDimAnteprima128")->trigger();
  EXPECT_EQ(ProgramSettings.DimAnteprime, 128);
  EXPECT_EQ(window->CatalogView().StripRowsPerPage(),
            StripRowsPerPage(test::Component<QWidget>(*window, "Anteprime")->height(), 128));
  EXPECT_EQ(window->CatalogView().StripEntries.size(), static_cast<std::size_t>(window->CatalogView().StripRowsPerPage()));
  EXPECT_EQ(Row(0)->height(), 138);
  item("PopNascondiAnteprime")->trigger();
  EXPECT_EQ(ProgramSettings.DimAnteprime, 0);
  EXPECT_EQ(Row(0)->height(), 40);
}

// Every control of a row lies inside the strip at every size the menu offers.
TEST_F(MainWindow, RowsShowAllTheirControlsAtEveryThumbnailSize) {
  MakeCatalog(3);
  Open();
  for (const char* size : {"PopDimAnteprima32", "PopDimAnteprima64", "PopDimAnteprima128", "PopDimAnteprima160",
                           "PopDimAnteprima256", "PopNascondiAnteprime"}) {
    window->findChild<QAction*>(size, Qt::FindDirectChildrenOnly)->trigger();
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();  // the window takes its new size
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Row(0), nullptr) << size;
    // The strip stays inside its side of the window, beside its scroll bar.
    const QRect strip = test::Component<QWidget>(*window, "Anteprime")->geometry();
    EXPECT_TRUE(test::Component<QFrame>(*window, "PnlAnteprime")->rect().contains(strip))
        << size << ": strip " << strip.width() << " wide in "
        << test::Component<QFrame>(*window, "PnlAnteprime")->width();
    EXPECT_FALSE(strip.intersects(test::Component<QScrollBar>(*window, "ScrollAnteprime")->geometry())) << size;
    for (QWidget* control : Row(0)->findChildren<QWidget*>()) {
      const QRect placed(control->mapTo(test::Component<QFrame>(*window, "PnlAnteprime"), QPoint(0, 0)),
                         control->size());
      EXPECT_TRUE(strip.contains(placed)) << size << ": " << control->metaObject()->className() << " at "
                                          << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                          << placed.height() << ", strip " << strip.width() << "x" << strip.height();
    }
  }
}

// A capture whose file cannot be shown, clicked on any part of its row: the error box opens
// from the click, and closing it activates the window, which rebuilds the strip.
TEST_F(MainWindow, ClickOnACaptureThatCannotBeShownKeepsTheStripAlive) {
  test::MakeCaptureCatalog(4);
  test::ReplaceCaptureFile(1, "not a picture at all");
  test::ReplaceCaptureFile(2, test::PngHeaderOnly(65535, 65535));
  DC->SaveCatalog();
  DC->TblScreens->EmptyTable();
  DC->TblExtra->EmptyTable();
  Open();
  std::vector<std::string> errors;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string&, int) {
    errors.push_back(text);
    window->FormActivate();
    return kIdOk;
  });
  // The row itself, its title, its thumbnail.
  const std::pair<int, QWidget* (*)(QWidget*)> clicks[] = {
      {1, [](QWidget* row) { return row; }},
      {2, [](QWidget* row) { return row->findChild<QWidget*>("LblPreview_2"); }},
      {1, [](QWidget* row) -> QWidget* { return row->findChild<QLabel*>(); }},
  };
  for (const auto& [n, part] : clicks) {
    ASSERT_NE(Row(n), nullptr) << n;
    QWidget* target = part(Row(n));
    ASSERT_NE(target, nullptr) << n;
    errors.clear();
    window->CatalogView().AnteprimeMouseDown(3);  // a capture that can be shown first
    Press(target);
    EXPECT_EQ(window->CatalogView().CurrentIndex, n) << target->metaObject()->className();
    EXPECT_EQ(errors.size(), 1u) << target->metaObject()->className();
    EXPECT_FALSE(test::Component<QFrame>(*window, "PnlCampiAttributi")->isEnabled());
    ASSERT_NE(Row(n), nullptr);
    EXPECT_TRUE(Row(n)->isVisible());
  }
  SetMessageBoxHook(nullptr);
  ClickRow(0);
  EXPECT_EQ(window->CatalogView().CurrentIndex, 0);
  EXPECT_NE(window->Picture(), nullptr);
}

// A language chosen from the menu reaches every text of the window, also those it makes at
// run time from the messages.
TEST_F(MainWindow, ChoosingALanguageTranslatesTheWholeWindow) {
  MakeCatalog(2);
  for (const char* file : {"Effects/Lenses.eff", "Effects/Chains.eff", "Brushes/Default.bru"}) {
    fs::create_directories(fs::path(UserDataDir() + file).parent_path());
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/" + file, UserDataDir() + file);
  }
  FreeBrushLists();
  FreeEffectLists();
  // The shipped English beside the test program, under a name of its own.
  const std::string language = GetAppSubFolder("Langs") + "ShippedEnglish.lng";
  fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/English.lng", language, fs::copy_options::overwrite_existing);
  Open();
  window->ShowVersionCheckResult(kUpToDate);
  ASSERT_EQ(test::Component<QLabel>(*window, "StatusMessage")->text(), QStringLiteral("Nessuna mail inviata"));
  window->ImageEdit().PopPenClick(Item("PopPen_Matita"));
  QAction* english = nullptr;
  for (QAction* item : test::Component<QMenu>(*window, "PopLingue")->actions())
    if (item->data().toString() == QStringLiteral("ShippedEnglish")) english = item;
  ASSERT_NE(english, nullptr) << language;
  english->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const std::pair<QString, const char*> texts[] = {
      {test::Component<QLabel>(*window, "StatusMessage")->text(), "No mail sent"},
      {test::Component<QLabel>(*window, "LblAggiornamenti")->text(), "1.5.8"},
      {Item("PopPen_Matita")->text(), "Pencil"},
      {Item("PopEff_Lens_Seppia")->text(), "Sepia"},
      {Item("PopEff_Chain_Vecchiafoto")->text(), "Old photo"},
      {Item("PopMulti_PopLensPopEff_Lens_Seppia")->text(), "Sepia"},
      {test::Component<TFlatPanel>(*window, "TtlAnteprime")->Caption(), " Thumbnails (0-1/2)"},
      {Row(0)->findChild<TPNGButton*>()->toolTip(), "Copy to clipboard"},
  };
  for (const auto& [shown, expected] : texts) EXPECT_EQ(shown.toStdString(), expected);
  EXPECT_TRUE(Item("PopPen_Matita")->isChecked()) << "the pen in use stays checked";
  fs::remove(language);
}

// After a change of language the status line says its last text again, in the new language: here
// the mail queue's state.
TEST_F(MainWindow, TheStatusLineFollowsAChangeOfLanguage) {
  const std::string language = GetAppSubFolder("Langs") + "StatusEnglish.lng";
  fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/English.lng", language, fs::copy_options::overwrite_existing);
  Open();
  window->Mail().MailManager->ProcessQueue();
  auto* status = test::Component<QLabel>(*window, "StatusMessage");
  ASSERT_EQ(status->text().toStdString(), "Restano 0 mail da inviare. ");
  for (QAction* item : test::Component<QMenu>(*window, "PopLingue")->actions())
    if (item->data().toString() == QStringLiteral("StatusEnglish")) item->trigger();
  EXPECT_EQ(status->text().toStdString(), "0 mails left to send. ");
  fs::remove(language);
}

TEST_F(MainWindow, ANewCaptureIsScrolledIntoView) {
  MakeCatalog(40);
  Open();
  const auto rows = static_cast<std::size_t>(window->CatalogView().StripRowsPerPage());
  auto bitmap = std::make_unique<TRawBMP>();
  bitmap->CopyFromImage(test::CapturePicture(40, 64, 48).convertToFormat(QImage::Format_BGR888));
  window->Capture().StoreNewCapture(std::move(bitmap), false, QPoint(), "");
  ASSERT_EQ(window->HighestIndex, 40);
  ASSERT_EQ(window->CatalogView().StripEntries.size(), rows);
  EXPECT_EQ(PageIndices().back(), 40) << "the page ends at the new capture";
  EXPECT_EQ(test::Component<QScrollBar>(*window, "ScrollAnteprime")->value(), window->CatalogView().FirstVisibleIndex);
}

TEST_F(MainWindow, EmptyCatalogShowsNothing) {
  Open();
  EXPECT_EQ(window->HighestIndex, -1);
  EXPECT_EQ(window->CatalogView().CurrentIndex, -1);
  EXPECT_TRUE(window->CatalogView().StripEntries.empty());
  EXPECT_EQ(test::Component<QScrollBar>(*window, "ScrollAnteprime")->maximum(), 0);
  EXPECT_EQ(test::Component<TFlatPanel>(*window, "TtlAnteprime")->Caption(), QStringLiteral(" Anteprime (0)"));
  window->CatalogView().BtnPrimoClick();
  window->CatalogView().ScrollAnteprimeKeyUp(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(window->Picture(), nullptr);
}

TEST_F(MainWindow, TheBackgroundSwatchShowsTheColourOfTheSettings) {
  const int before = ProgramSettings.ColoreSfondo;
  const auto swatch = [this] {
    const QImage shown = test::Component<QFrame>(*window, "EditI_BgColor")->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2).name();
  };
  ProgramSettings.ColoreSfondo = 0x0000FF;  // 0x00BBGGRR
  Open();
  EXPECT_EQ(swatch(), "#ff0000") << "the swatch at start";
  ProgramSettings.ColoreSfondo = 0xFF8000;
  window->ApplySettingsToComponents();
  EXPECT_EQ(swatch(), "#0080ff") << "the swatch after the settings changed";
  ProgramSettings.ColoreSfondo = before;
}

// A PNG capture of any kind shows drawn over the background colour, and showing it leaves no
// work file in the "Temp" folder (a full-size BMP of every PNG looked at).
TEST_F(MainWindow, APngCaptureShowsOverTheBackgroundColourWithoutAWorkFile) {
  const int before = ProgramSettings.ColoreSfondo;
  ProgramSettings.ColoreSfondo = 0x00FF00;  // 0x00BBGGRR: green
  MakeCatalog(2);
  Open();
  QImage clear(64, 48, QImage::Format_ARGB32);
  clear.fill(QColor(200, 40, 40));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 32; ++x) clear.setPixelColor(x, y, QColor(0, 0, 255, x < 16 ? 0 : 128));
  const QImage grey = test::CapturePicture(1, 64, 48).convertToFormat(QImage::Format_Grayscale8);
  const QImage indexed = test::CapturePicture(1, 64, 48).convertToFormat(QImage::Format_Indexed8);
  const QImage mono = test::CapturePicture(1, 64, 48).convertToFormat(QImage::Format_Mono);
  for (const QImage& picture : {clear, grey, indexed, mono}) {
    SCOPED_TRACE(picture.format());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    test::ReplaceCaptureFile(1, bytes.toStdString());
    ASSERT_TRUE(window->CatalogView().LoadViewerImage(1));
    const QImage shown = window->Picture()->MemoryImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(FileExists(GetTempFolder() + "CurrentScreen.bmp")) << "a work file was written to show the capture";
    if (picture.hasAlphaChannel()) {
      EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 255, 0)) << "a clear pixel shows the background colour";
      const QColor half = shown.pixelColor(20, 5);
      EXPECT_TRUE(half.red() < 3 && std::abs(half.green() - 127) < 3 && std::abs(half.blue() - 128) < 3)
          << "a half-clear pixel is blended with the background colour: " << half.name().toStdString();
      EXPECT_EQ(shown.pixelColor(50, 5), QColor(200, 40, 40));
    } else {
      EXPECT_EQ(shown, picture.convertToFormat(QImage::Format_RGB32));
    }
  }
  ProgramSettings.ColoreSfondo = before;
}

TEST_F(MainWindow, ClickShowsTheCaptureAndItsMetadataIsStoredAndFoundAgain) {
  MakeCatalog(30);
  Open();
  ClickRow(3);
  EXPECT_EQ(window->CatalogView().CurrentIndex, 3);
  ASSERT_NE(window->Picture(), nullptr);
  const QImage shown = window->Picture()->MemoryImage();
  EXPECT_EQ(shown.size(), QSize(64, 48));
  EXPECT_EQ(shown.pixelColor(1, 1), test::CapturePicture(3, 64, 48).pixelColor(1, 1));
  EXPECT_EQ(window->Viewer()->size(), QSize(64, 48));  // zoom 100
  EXPECT_TRUE(test::Component<QFrame>(*window, "PnlCampiMeta")->isEnabled());
  EXPECT_TRUE(test::Component<QLineEdit>(*window, "EditS_Titolo")->text().isEmpty());
  EXPECT_TRUE(LocateImageRow(*DC->TblExtra, 3)) << "shown once, the capture has its metadata row";

  test::Component<QLineEdit>(*window, "EditS_Chiavi")->setText("red car");
  test::Component<QLineEdit>(*window, "EditS_Titolo")->setText(QString::fromUtf8("Tre città"));
  test::Component<QPlainTextEdit>(*window, "EditS_Testo")->setPlainText("a\nb");
  window->CatalogView().BtnAggiornaDatiClick();
  const auto stored = CreateExtraTable();
  stored->LoadFromFileViaFormat(ExtraDatPath(), DC->SaveFormat.get());
  ASSERT_TRUE(stored->Locate("ImgIndex", TVariant(3), 0));
  EXPECT_EQ(stored->FieldByName("Keys")->AsString(), "red car");
  EXPECT_EQ(stored->FieldByName("Text")->AsString(), "a\r\nb\r\n");

  window->CatalogView().ShowCatalogImage(0);
  EXPECT_EQ(test::Component<QLineEdit>(*window, "EditS_Titolo")->text(), QStringLiteral("Capture 0"));
  TFormRicercaChiave search(*DC->TblExtra, [this](int n) { window->CatalogView().ShowCatalogImage(n); }, window.get());
  search.EditChiavi()->setText("CAR");
  EXPECT_TRUE(search.BtnProssimoClick());
  EXPECT_EQ(window->CatalogView().CurrentIndex, 3);
  EXPECT_EQ(window->CatalogView().FirstVisibleIndex, 3);
  EXPECT_EQ(test::Component<QLineEdit>(*window, "EditS_Titolo")->text(), QString::fromUtf8("Tre città"));
  EXPECT_FALSE(search.BtnProssimoClick()) << "the search never wraps";
  EXPECT_EQ(window->CatalogView().CurrentIndex, 3);
  EXPECT_TRUE(boxes.boxes.empty());
}

// A text longer than the catalog keeps is refused whole, with a box, not cut: the stored one
// stays. The longest that fits is stored as it is.
TEST_F(MainWindow, AMetadataTextTooLongForTheCatalogIsRefusedNotCut) {
  MakeCatalog(2);
  Open();
  ClickRow(1);
  const auto storedText = [] {
    const auto stored = CreateExtraTable();
    stored->LoadFromFileViaFormat(ExtraDatPath(), DC->SaveFormat.get());
    return stored->Locate("ImgIndex", TVariant(1), 0) ? stored->FieldByName("Text")->AsString() : std::string("?");
  };
  test::Component<QPlainTextEdit>(*window, "EditS_Testo")->setPlainText("breve");
  window->CatalogView().BtnAggiornaDatiClick();
  ASSERT_EQ(storedText(), "breve\r\n");

  test::Component<QPlainTextEdit>(*window, "EditS_Testo")
      ->setPlainText(QString(kTextFieldSize - 2, 'x'));  // with its line break, the most
  window->CatalogView().BtnAggiornaDatiClick();
  EXPECT_EQ(storedText(), std::string(kTextFieldSize - 2, 'x') + "\r\n");
  EXPECT_TRUE(boxes.boxes.empty());

  test::Component<QPlainTextEdit>(*window, "EditS_Testo")->setPlainText(QString(kTextFieldSize - 1, 'y'));
  window->CatalogView().BtnAggiornaDatiClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(std::to_string(kTextFieldSize)), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(storedText(), std::string(kTextFieldSize - 2, 'x') + "\r\n") << "the text was stored cut";
}

TEST_F(MainWindow, MovingAwayAsksBeforeDroppingEdits) {
  MakeCatalog(10);
  Open();
  ClickRow(3);
  const QColor before = window->Picture()->MemoryImage().pixelColor(5, 5);
  test::Component<QSlider>(*window, "ScrollRed")->setValue(50);
  EXPECT_TRUE(window->ImageModified);
  EXPECT_NE(window->Picture()->MemoryImage().pixelColor(5, 5), before);
  test::Component<QSlider>(*window, "ScrollRed")->setValue(0);
  EXPECT_EQ(window->Picture()->MemoryImage().pixelColor(5, 5), before) << "slider changes never build on each other";

  ClickRow(3);  // the capture already shown: nothing happens, nothing is asked
  EXPECT_TRUE(boxes.boxes.empty());

  boxes.boxes.clear();
  {
    test::BoxRecorder refuse(kIdNo);
    window->CatalogView().ScrollAnteprimeKeyUp(Qt::Key_Down, Qt::NoModifier);
    ClickRow(5);
    EXPECT_EQ(refuse.boxes.size(), 2u);
  }
  EXPECT_EQ(window->CatalogView().CurrentIndex, 3);
  EXPECT_TRUE(window->ImageModified);

  test::BoxRecorder agree(kIdYes);
  window->CatalogView().ScrollAnteprimeKeyUp(Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(window->CatalogView().CurrentIndex, 4);
  EXPECT_FALSE(window->ImageModified);
  window->CatalogView().ScrollAnteprimeKeyUp(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(window->CatalogView().CurrentIndex, 3);
}

// A row's copy button shows its capture as a click on the row does and puts it on the
// clipboard; edits the user keeps stay on display and nothing is copied.
TEST_F(MainWindow, TheRowsCopyButtonShowsItsCaptureAndCopiesIt) {
  MakeCatalog(6);
  Open();
  const auto copyButton = [this](int n) { return Row(n) ? Row(n)->findChild<TPNGButton*>() : nullptr; };
  const auto copied = [] { return QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32); };
  ClickRow(1);
  ASSERT_NE(copyButton(4), nullptr);
  Press(copyButton(4));
  EXPECT_EQ(window->CatalogView().CurrentIndex, 4);
  EXPECT_EQ(copied(), test::CapturePicture(4, 64, 48).convertToFormat(QImage::Format_RGB32))
      << "the clipboard holds capture 4";

  test::Component<QSlider>(*window, "ScrollRed")->setValue(50);
  const QImage edited = window->Picture()->MemoryImage().convertToFormat(QImage::Format_RGB32);
  {
    test::BoxRecorder keep(kIdNo);
    Press(copyButton(2));
    EXPECT_EQ(keep.boxes.size(), 1u) << "moving away asks first";
  }
  EXPECT_EQ(window->CatalogView().CurrentIndex, 4);
  EXPECT_EQ(copied(), test::CapturePicture(4, 64, 48).convertToFormat(QImage::Format_RGB32)) << "nothing copied";
  Press(copyButton(4));
  EXPECT_EQ(copied(), edited) << "the copy of the capture on display is the picture as edited";
}

TEST_F(MainWindow, SlidersCommitAsOneSnapshotBeforeAStroke) {
  MakeCatalog(5);
  Open();
  ClickRow(2);
  const QColor original = window->Picture()->MemoryImage().pixelColor(30, 30);
  test::Component<QSlider>(*window, "ScrollBlue")->setValue(100);
  const QColor tinted = window->Picture()->MemoryImage().pixelColor(30, 30);
  ASSERT_NE(tinted, original);
  const int snapshots = window->PaintEngine->UndoCount();
  window->ImageEdit().ImmagineMouseDown(Qt::LeftButton, 5, 5);  // free-hand pen: the sliders are committed first
  window->ImageEdit().ImmagineMouseMove(Qt::LeftButton, 20, 5);
  window->ImageEdit().ImmagineMouseUp(Qt::LeftButton);
  EXPECT_EQ(test::Component<QSlider>(*window, "ScrollBlue")->value(), 0);
  EXPECT_GE(window->PaintEngine->UndoCount(), snapshots + 1);
  window->ImageEdit().BtnUndoClick();
  window->ImageEdit().BtnUndoClick();
  EXPECT_EQ(window->Picture()->MemoryImage().pixelColor(30, 30), original);
}

TEST_F(MainWindow, DeleteRemovesTheCheckedCapturesAndTheirFiles) {
  MakeCatalog(12);
  Open();
  window->CatalogView().BtnEliminaClick();
  EXPECT_TRUE(Asked("Non è stata selezionata nessuna immagine."));
  EXPECT_EQ(DC->TblScreens->RecordCount(), 12);

  CheckRow(5);
  CheckRow(6);
  window->CatalogView().BtnEliminaClick();
  EXPECT_TRUE(Asked("Eliminare le 2 immagini selezionate?"));
  EXPECT_EQ(DC->TblScreens->RecordCount(), 10);
  for (int n : {5, 6}) {
    EXPECT_FALSE(fs::exists(ScreensFolder() + CaptureFileName(n) + ".bmp")) << n;
    EXPECT_FALSE(fs::exists(ThumbnailFileName(n))) << n;
  }
  EXPECT_TRUE(fs::exists(ScreensFolder() + "Capture_4.bmp"));
  const std::vector<int> page = PageIndices();
  EXPECT_EQ(std::find(page.begin(), page.end(), 5), page.end());
  EXPECT_EQ(window->HighestIndex, 11);
  // The title counts what the strip shows, not the highest index.
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(test::Component<TFlatPanel>(*window, "TtlAnteprime")->Caption().toStdString(),
            " Anteprime (" + std::to_string(page.front()) + "-" + std::to_string(page.back()) + "/10)");
}

// While the metadata file cannot be read, a delete is refused by naming that file: the checked
// capture, its file and its metadata row stay, so that no later capture of its number shows
// its title and keys.
TEST_F(MainWindow, ADeleteWhileTheMetadataFileCannotBeReadIsRefused) {
  MakeCatalog(3);
  const std::string extra = ScreensFolder() + "Extra.dat";
  std::string before;
  ASSERT_TRUE(ReadWholeFile(extra, before));
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  fs::permissions(extra, fs::perms::none);
  Open();
  ASSERT_FALSE(DC->TblExtra->FailedLoadFile().empty()) << "the metadata file was read";
  CheckRow(0);
  window->CatalogView().BtnEliminaClick();
  fs::permissions(extra, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("\"" + extra + "\""), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(DC->TblScreens->RecordCount(), 3);
  EXPECT_TRUE(fs::exists(ScreensFolder() + "Capture_0.bmp"));
  std::string after;
  ASSERT_TRUE(ReadWholeFile(extra, after));
  EXPECT_EQ(after, before);
}

TEST_F(MainWindow, DeletingTheCaptureOnDisplayShowsANeighbourOrNothing) {
  MakeCatalog(8);
  Open();
  const struct {
    int shown;
    std::vector<int> deleted;
    int next;  // -1: nothing is shown
  } steps[] = {{3, {3}, 4}, {7, {7}, 6}, {5, {5, 6}, 4}, {4, {0, 1, 2, 4}, -1}};
  for (const auto& step : steps) {
    window->CatalogView().ShowCatalogImage(step.shown);
    test::Component<QSlider>(*window, "ScrollRed")->setValue(40);  // unsaved edits go with the capture, unasked
    test::Component<QLineEdit>(*window, "EditS_Titolo")->setText("typed for the deleted capture");
    for (int n : step.deleted) SetImageSelected(*DC->TblScreens, n, true);
    boxes.boxes.clear();
    window->CatalogView().BtnEliminaClick();
    EXPECT_EQ(boxes.boxes.size(), 1u) << step.shown;  // the deletion's own question
    EXPECT_EQ(window->CatalogView().CurrentIndex, step.next) << step.shown;
    EXPECT_FALSE(window->ImageModified) << step.shown;
    EXPECT_EQ(test::Component<QFrame>(*window, "PnlCampiMeta")->isEnabled(), step.next >= 0) << step.shown;
    EXPECT_EQ(test::Component<QFrame>(*window, "PnlCampiAttributi")->isEnabled(), step.next >= 0) << step.shown;
    // The editors show the metadata of what is on display (none of these has a title).
    EXPECT_EQ(window->CatalogView().PnlMetaTag, step.next) << step.shown;
    EXPECT_TRUE(test::Component<QLineEdit>(*window, "EditS_Titolo")->text().isEmpty()) << step.shown;
    if (step.next < 0) {
      EXPECT_EQ(window->Picture(), nullptr);
      continue;
    }
    ASSERT_NE(window->Picture(), nullptr) << step.shown;
    EXPECT_EQ(window->Picture()->MemoryImage().pixelColor(1, 1), test::CapturePicture(step.next, 64, 48).pixelColor(1, 1))
        << step.shown;
  }
}

// A deleted capture's index on display stays there, with its empty viewer, while other
// captures are deleted and the strip is rebuilt.
TEST_F(MainWindow, ADeletedCapturesIndexStaysOnDisplayWhileOthersAreDeleted) {
  MakeCatalog(8);
  Open();
  CheckRow(4);
  window->CatalogView().BtnEliminaClick();
  EXPECT_FALSE(window->CatalogView().ShowCatalogImage(4));
  CheckRow(6);
  window->CatalogView().BtnEliminaClick();
  window->CatalogView().BtnAggiornaClick();
  EXPECT_EQ(window->CatalogView().CurrentIndex, 4);
  EXPECT_EQ(window->Picture(), nullptr);
  EXPECT_EQ(window->CatalogView().PnlMetaTag, -1);
  EXPECT_FALSE(test::Component<QFrame>(*window, "PnlCampiMeta")->isEnabled());
  EXPECT_EQ(PageIndices(), (std::vector<int>{5, 7}));
}

TEST_F(MainWindow, AReplacedCatalogLeavesTheViewerEmpty) {
  MakeCatalog(4);
  Open();
  window->CatalogView().ShowCatalogImage(2);
  ASSERT_NE(window->Picture(), nullptr);
  {
    test::WindowDriver driver([](TFormVisualProgress& w) { test::CloseWhenFinished(w); });
    window->CatalogView().ReloadCatalogAfterArchive();
  }
  EXPECT_EQ(window->CatalogView().CurrentIndex, -1);
  EXPECT_EQ(window->Picture(), nullptr);
  EXPECT_FALSE(test::Component<QFrame>(*window, "PnlCampiMeta")->isEnabled());
}

// A restore over other captures shows the archive's catalog as soon as its files are in place:
// while the thumbnail job that follows has its window open, the strip holds the archive's
// captures only, each with the thumbnail the job made, and no row of a capture set aside.
TEST_F(MainWindow, ARestoreShowsTheArchivesCatalogWhileItsThumbnailsAreMade) {
  const std::string archive = ArchiveOfThreeUnderSix();
  ASSERT_EQ(PageIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  std::optional<std::vector<int>> shown;
  std::vector<int> withThumbnail;
  {
    test::WindowDriver driver([&](TFormVisualProgress& w) {
      // Once the thumbnail job has ended, every thumbnail it made has reached the strip.
      if (!shown && w.Model().JobCaption == "Generazione anteprime" && !w.Job() && w.Model().ChiudiEnabled) {
        shown = PageIndices();
        for (int n : *shown) {
          auto* row = dynamic_cast<TStripRowPanel*>(Row(n));
          if (row && row->Thumbnail && !row->Thumbnail->pixmap().isNull()) withThumbnail.push_back(n);
        }
      }
      test::CloseWhenFinished(w);
    });
    LoadCatalogArchive(archive);
    window->CatalogView().ReloadCatalogAfterArchive();
  }
  ASSERT_TRUE(shown) << "the thumbnail job's window never showed its end";
  EXPECT_EQ(*shown, (std::vector<int>{0, 1, 2})) << "the strip showed the replaced catalog";
  EXPECT_EQ(withThumbnail, (std::vector<int>{0, 1, 2})) << "thumbnails made did not reach the strip";
  EXPECT_EQ(PageIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Row(3), nullptr);
}

// A restore over other captures as the user starts it: the strip holds the archive's captures
// from the moment the restore ends, while its window shows that end and while the box names
// the captures set aside.
TEST_F(MainWindow, ARestoreShowsTheArchivesCatalogBeforeItsEndIsTold) {
  const std::string archive = ArchiveOfThreeUnderSix();
  ASSERT_EQ(PageIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  std::optional<std::vector<int>> atEnd, atBox;
  SetMessageBoxHook([&](QWidget*, const std::string&, const std::string& caption, int) {
    if (caption.ends_with("File messi da parte")) atBox = PageIndices();
    return kIdYes;  // the restore's confirmation
  });
  test::WhenModal([&](QWidget* modal) {
    auto* files = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(files) << modal->metaObject()->className();
    files->selectFile(QString::fromStdString(archive));
    static_cast<QDialog*>(files)->accept();
  });
  {
    test::WindowDriver driver([&](TFormVisualProgress& w) {
      if (!atEnd && w.Model().JobCaption == "Estrazione immagini" && w.Model().ChiudiEnabled) atEnd = PageIndices();
      test::CloseWhenFinished(w);
    });
    window->CatalogView().BtnCaricaCattureClick();
  }
  SetMessageBoxHook(nullptr);
  ASSERT_TRUE(atEnd) << "the restore's window never showed its end";
  EXPECT_EQ(*atEnd, (std::vector<int>{0, 1, 2})) << "the strip showed the replaced catalog at the restore's end";
  ASSERT_TRUE(atBox) << "the captures set aside were not named";
  EXPECT_EQ(*atBox, (std::vector<int>{0, 1, 2})) << "the strip showed the replaced catalog beside the box";
  EXPECT_EQ(PageIndices(), (std::vector<int>{0, 1, 2}));
}

TEST_F(MainWindow, CheckAllChecksEveryRowUntilAllAreChecked) {
  MakeCatalog(6);
  Open();
  // A click on a check box checks its capture without showing it.
  TSelectablePaintBox* box = Row(1)->findChild<TSelectablePaintBox*>();
  Press(box);
  Press(box, QEvent::MouseButtonRelease);
  EXPECT_TRUE(box->Selected());
  EXPECT_EQ(window->CatalogView().CurrentIndex, -1);
  window->CatalogView().BtnCheckAllClick();
  EXPECT_EQ(CreateScreensSummary(*DC->TblScreens)->SelectedCount, 6);
  EXPECT_TRUE(Row(0)->findChild<TSelectablePaintBox*>()->Selected());
  window->CatalogView().BtnCheckAllClick();
  EXPECT_EQ(CreateScreensSummary(*DC->TblScreens)->SelectedCount, 0);
}

TEST_F(MainWindow, CloseSavesTheCatalogAndARestartShowsTheSameState) {
  MakeCatalog(1000);
  Open();
  ClickRow(3);
  test::Component<QLineEdit>(*window, "EditS_Chiavi")->setText("kept");
  window->CatalogView().BtnAggiornaDatiClick();
  CheckRow(4);
  window->CatalogView().BtnEliminaClick();
  CheckRow(5);  // checked, not deleted
  test::Component<QCheckBox>(*window, "ChkAutoUpdate")->setChecked(true);
  test::Component<QLineEdit>(*window, "EditS_Titolo")
      ->setText("typed before closing");  // kept by the automatic update on close

  window->RequestExit();
  EXPECT_TRUE(Asked("Uscire dall'applicazione?"));
  EXPECT_FALSE(window->isVisible());

  Restart();
  EXPECT_EQ(window->HighestIndex, 999);
  EXPECT_EQ(DC->TblScreens->RecordCount(), 999);
  EXPECT_FALSE(LocateImageRow(*DC->TblScreens, 4));
  ASSERT_TRUE(LocateImageRow(*DC->TblScreens, 5));
  EXPECT_TRUE(DC->TblScreens->FieldByName("Selected")->AsBoolean());
  window->CatalogView().ShowCatalogImage(500);
  TFormRicercaChiave search(*DC->TblExtra, [this](int n) { window->CatalogView().ShowCatalogImage(n); }, window.get());
  search.EditChiavi()->setText("kept");
  search.ChkCaseSensitive()->setChecked(true);
  EXPECT_FALSE(search.BtnProssimoClick()) << "the search goes forward from the capture on display";
  window->CatalogView().BtnPrimoClick();
  EXPECT_TRUE(search.BtnProssimoClick());
  EXPECT_EQ(window->CatalogView().CurrentIndex, 3);
  EXPECT_EQ(test::Component<QLineEdit>(*window, "EditS_Chiavi")->text(), QStringLiteral("kept"));
  EXPECT_EQ(test::Component<QLineEdit>(*window, "EditS_Titolo")->text(), QStringLiteral("typed before closing"));
}

// In a capture folder the user may not write, a session that changed nothing ends without a
// word and leaves the catalog's files as they were; one that changed the catalog still asks
// before its change is lost.
TEST_F(MainWindow, AReadOnlyCaptureFolderAsksAtCloseOnlyWhenAChangeWouldBeLost) {
  MakeCatalog(3);
  const std::string folder = ScreensFolder();
  std::string screens, extra;
  ASSERT_TRUE(ReadWholeFile(folder + "Screens.dat", screens));
  ASSERT_TRUE(ReadWholeFile(folder + "Extra.dat", extra));
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const auto askedToLeaveUnsaved = [this] {
    for (const auto& box : boxes.boxes)
      if (box.text.starts_with("Impossibile salvare il catalogo")) return true;
    return false;
  };

  Open();
  ClickRow(1);
  window->RequestExit();
  EXPECT_FALSE(askedToLeaveUnsaved()) << "a session without changes asked about an unsaved catalog";
  EXPECT_FALSE(window->isVisible());

  Restart();
  ClickRow(1);
  test::Component<QCheckBox>(*window, "ChkAutoUpdate")->setChecked(true);
  test::Component<QLineEdit>(*window, "EditS_Titolo")->setText("not kept");
  window->RequestExit();
  EXPECT_TRUE(askedToLeaveUnsaved()) << "a title that could not be saved was dropped without a word";
  fs::permissions(folder, fs::perms::owner_all);
  std::string screensAfter, extraAfter;
  ASSERT_TRUE(ReadWholeFile(folder + "Screens.dat", screensAfter));
  ASSERT_TRUE(ReadWholeFile(folder + "Extra.dat", extraAfter));
  EXPECT_EQ(screensAfter, screens);
  EXPECT_EQ(extraAfter, extra);
}

// A catalog with no capture yet has no files; in a folder the user may not write, they are not
// needed for nothing to be lost, and the close asks nothing.
TEST_F(MainWindow, AnEmptyCatalogInAReadOnlyCaptureFolderClosesWithoutAQuestion) {
  const std::string folder = ScreensFolder();
  ASSERT_FALSE(FileExists(folder + "Screens.dat"));
  ASSERT_FALSE(FileExists(folder + "Extra.dat"));
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

  Open();
  window->RequestExit();
  for (const auto& box : boxes.boxes)
    EXPECT_FALSE(box.text.starts_with("Impossibile salvare il catalogo")) << "an empty catalog asked: " << box.text;
  EXPECT_FALSE(window->isVisible());
  fs::permissions(folder, fs::perms::owner_all);
}

// With MinimizeOnClose but no notification area to hold the icon (as here), the close button
// would put the window where nothing brings it back and leave the program running unseen: it
// asks to exit instead. No keeps the window as it was; yes ends the program.
TEST_F(MainWindow, WithoutANotificationAreaTheCloseButtonAsksToExit) {
  ProgramSettings.MinimizeOnClose = true;
  Open();
  {
    test::BoxRecorder refuse(kIdNo);
    window->close();
    ASSERT_EQ(refuse.boxes.size(), 1u);
    EXPECT_EQ(refuse.boxes[0].text, "Uscire dall'applicazione?");
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  {
    test::BoxRecorder accept(kIdYes);
    window->close();
    EXPECT_EQ(accept.boxes.size(), 1u);
  }
  EXPECT_FALSE(window->isVisible()) << "yes did not close the window";
}

// A job that runs until it is stopped.
class UntilStoppedJob : public TProgressThread {
 protected:
  void Execute() override {
    BeginJob("Lavoro", 0, 1, false);
    while (!IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EndJob();
    SetDone();
  }
};

// "Esci dal programma" during a job asks whether to stop it and exit: no leaves the job running
// and, after it, the close button as before (here, without a notification area, asking to exit);
// yes stops the job, and once its window is gone and its starter has ended the program closes
// without asking again.
TEST_F(MainWindow, AnExitDuringAJobAsksToStopItAndLeavesTheCloseButtonAsItWas) {
  ProgramSettings.MinimizeOnClose = true;
  MakeCatalog(2);
  Open();
  int answer = kIdNo;
  std::vector<std::string> asked;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string&, int) {
    asked.push_back(text);
    return answer;
  });
  const std::string stopQuestion = "\xC3\x88 in corso un'operazione. Interromperla e uscire dal programma?";
  int job = 0;  // the job of the loop's turn: 1 is refused the exit, 2 is stopped by it
  bool kept = false, closeAsBefore = false, stopped = false;
  std::function<void()> startJob;
  startJob = [&] {
    ++job;
    RunJob(std::make_unique<UntilStoppedJob>(), false);
    if (job != 1) return;
    window->close();
    closeAsBefore = window->isVisible() && asked.size() == 2 && asked[1] == "Uscire dall'applicazione?";
    QTimer::singleShot(0, startJob);
  };
  QTimer::singleShot(0, startJob);
  const bool ended = RunProgram([&](QEventLoop& program) {
    if (stopped && !window->isVisible()) program.quit();  // the program's end, as the loop sees it
    TProgressThread* running = FormVisualProgress ? FormVisualProgress->Job() : nullptr;
    if (!running || !FormVisualProgress->isVisible() || running->IsCancelled()) {
      if (FormVisualProgress) test::CloseWhenFinished(*FormVisualProgress);
      return;
    }
    answer = job == 1 ? kIdNo : kIdYes;
    window->RequestExit();
    if (job == 1) {
      kept = !running->IsCancelled() && FormVisualProgress;
      FormVisualProgress->BtnAnnulla()->click();
    } else {
      stopped = running->IsCancelled();
    }
  });
  SetMessageBoxHook(nullptr);
  EXPECT_TRUE(ended) << "the program never ended";
  EXPECT_TRUE(kept) << "no stopped the job";
  EXPECT_TRUE(closeAsBefore) << "after the refused exit the close button did not ask as before";
  EXPECT_TRUE(stopped) << "yes did not stop the job";
  EXPECT_EQ(FormVisualProgress, nullptr);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(asked, (std::vector<std::string>{stopQuestion, "Uscire dall'applicazione?", stopQuestion}));
}

// Yes to "Esci dal programma" while a catalog archive is being packed, the packing held at a stop
// point until the answer, stops it there and ends the program, leaving the earlier file at the
// archive's place whole and no partial archive beside it.
TEST_F(MainWindow, AnExitDuringAnArchiveStopsItAtOnceAndEndsTheProgram) {
  MakeCatalog(2);
  Open();
  AddNoise(2, 8);
  if (HasFatalFailure()) return;
  const std::string archive = home_.Write("out/catalog.rvl", "the earlier archive");
  std::vector<std::string> asked;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string&, int) {
    asked.push_back(text);
    return kIdYes;
  });
  test::StopPointHold hold(2);
  bool exited = false;
  QTimer::singleShot(0, [&] { SaveCatalogArchive(archive); });
  const bool ended = RunProgram([&](QEventLoop& program) {
    if (exited && !window->isVisible()) {
      program.quit();  // the program's end, as the loop sees it
      return;
    }
    if (exited || !FormVisualProgress || !FormVisualProgress->Job() || !hold.Held()) return;
    window->RequestExit();
    exited = true;
    hold.Release();
  });
  SetMessageBoxHook(nullptr);
  ASSERT_TRUE(exited) << "the packing never reached its second stop point";
  EXPECT_TRUE(ended) << "the program never ended";
  EXPECT_EQ(asked, (std::vector<std::string>{"\xC3\x88 in corso un'operazione. Interromperla e uscire dal programma?"}));
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(archive, kept));
  EXPECT_EQ(kept, "the earlier archive");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(home_.Path() + "out")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"catalog.rvl"}) << "the partial archive stays";
}

// Yes to "Esci dal programma" late in a restore over other captures, once it has set them aside,
// ends the program as soon as the restore is done: the box that names them does not hold it. They
// stay set aside, untold, for the next start to name.
TEST_F(MainWindow, AnExitLateInARestoreEndsTheProgramWithoutTheBoxOfTheCapturesSetAside) {
  const std::string archive = ArchiveOfThreeUnderSix();
  std::vector<std::string> asked;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string& caption, int) {
    asked.push_back(caption.ends_with("File messi da parte") ? "File messi da parte" : text);
    return kIdYes;
  });
  test::WhenModal([&](QWidget* modal) {
    auto* files = qobject_cast<QFileDialog*>(modal);
    ASSERT_TRUE(files) << modal->metaObject()->className();
    files->selectFile(QString::fromStdString(archive));
    static_cast<QDialog*>(files)->accept();
  });
  test::WorkHold hold;
  SetExtractStepHook([&](TExtractStep step) {
    if (step == TExtractStep::CapturesAside) hold.HoldHere();
  });
  bool exited = false;
  QTimer::singleShot(0, [&] { window->CatalogView().BtnCaricaCattureClick(); });
  const bool ended = RunProgram([&](QEventLoop& program) {
    if (exited && !window->isVisible()) {
      program.quit();  // the program's end, as the loop sees it
      return;
    }
    if (exited || !hold.Held()) return;
    window->RequestExit();
    exited = true;
    hold.Release();
  });
  SetExtractStepHook(nullptr);
  SetMessageBoxHook(nullptr);
  ASSERT_TRUE(exited) << "the restore never set the captures aside";
  EXPECT_TRUE(ended) << "the program never ended";
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked[1], "\xC3\x88 in corso un'operazione. Interromperla e uscire dal programma?");
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "File messi da parte"), 0) << "the exit waited on the box";
  std::vector<std::string> untold;
  for (const TSetAsideFile& file : UntoldSetAside(ScreensFolder())) {
    EXPECT_TRUE(FileExists(file.To)) << file.To;
    untold.push_back(ExtractFileName(file.From));
  }
  EXPECT_EQ(untold, (std::vector<std::string>{"Capture_3.bmp", "Capture_4.bmp", "Capture_5.bmp"}));
  // The next reading of the catalog names them as the restore's, not as files its repair refused.
  std::string told;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string&, int) {
    told += text;
    return kIdOk;
  });
  DC->LoadCatalog();
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(told.rfind("Il ripristino ha sostituito il catalogo", 0), 0u) << told;
  EXPECT_NE(told.find("Capture_5.bmp \xE2\x86\x92 Recovered/Capture_5.bmp"), std::string::npos) << told;
}

// "Esci dal programma" over the window of a job that has ended asks as any exit does; yes closes
// that window, then the program, without another question.
TEST_F(MainWindow, AnExitOverAnEndedJobsWindowClosesItAndTheProgram) {
  MakeCatalog(2);
  Open();
  std::vector<std::string> asked;
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string&, int) {
    asked.push_back(text);
    return kIdYes;
  });
  bool exited = false;
  QTimer::singleShot(0, [&] { RunJob(std::make_unique<UntilStoppedJob>(), false); });
  const bool ended = RunProgram([&](QEventLoop& program) {
    if (exited && !window->isVisible()) program.quit();
    if (!FormVisualProgress || !FormVisualProgress->isVisible()) return;
    if (TProgressThread* job = FormVisualProgress->Job()) {
      job->Cancel();  // the job ends; its window stays, showing how it ended
      return;
    }
    if (exited || !FormVisualProgress->Model().ChiudiEnabled) return;
    window->RequestExit();
    exited = true;
  });
  SetMessageBoxHook(nullptr);
  EXPECT_TRUE(ended) << "the program never ended";
  EXPECT_EQ(FormVisualProgress, nullptr);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(asked, (std::vector<std::string>{"Uscire dall'applicazione?"}));
}

// Ended from outside while a job runs and a question stands over its window: the question goes
// as its Escape key makes it go (no), the job is stopped as Annulla stops it, and the program
// closes without asking anything.
TEST_F(MainWindow, EndedFromOutsideDuringAJobStopsItAndClosesAskingNothing) {
  MakeCatalog(2);
  Open();
  SetMessageBoxHook(nullptr);  // the question is a real box, waiting for an answer
  int answer = 0;
  bool asking = false, terminated = false;
  QTimer::singleShot(0, [&] { RunJob(std::make_unique<UntilStoppedJob>(), false); });
  const bool ended = RunProgram([&](QEventLoop& program) {
    if (terminated && !window->isVisible()) program.quit();
    if (terminated || !FormVisualProgress || !FormVisualProgress->Job()) return;
    if (!asking) {
      asking = true;
      QTimer::singleShot(0, [&] { answer = AskYesNo("Eliminare le catture?", "Conferma operazione"); });
    } else if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      terminated = true;
      window->Terminate();
    }
  });
  EXPECT_TRUE(ended) << "the program never ended";
  EXPECT_EQ(answer, kIdNo);
  EXPECT_EQ(FormVisualProgress, nullptr);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Ended from outside with a change that the catalog cannot keep (a capture folder the user may
// not write), the program stays rather than lose it, says why in a box, and asks again at the
// next exit.
TEST_F(MainWindow, EndedFromOutsideWithACatalogThatCannotBeSavedItStaysAndSaysWhy) {
  MakeCatalog(3);
  const std::string folder = ScreensFolder();
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  Open();
  ClickRow(1);
  test::Component<QCheckBox>(*window, "ChkAutoUpdate")->setChecked(true);
  test::Component<QLineEdit>(*window, "EditS_Titolo")->setText("not to be lost");

  window->Terminate();
  EXPECT_TRUE(window->isVisible()) << "the program ended with a change it could not save";
  ASSERT_EQ(boxes.boxes.size(), 1u) << "the failure was not told";
  EXPECT_EQ(boxes.boxes[0].flags, kMbError);
  EXPECT_FALSE(Unattended()) << "the boxes stay hidden after the end was given up";
  window->RequestExit();
  EXPECT_TRUE(Asked("Uscire dall'applicazione?"));
  fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(MainWindow, EffectMenusAreCopiedForThePopUpAndTheBatch) {
  Open();
  const auto item = [this](const char* name) { return window->findChild<QAction*>(name, Qt::FindDirectChildrenOnly); };
  ASSERT_NE(item("PopEffettiPopEff_GaussianBlur"), nullptr);
  ASSERT_NE(item("PopMulti_PopEff_GaussianBlur"), nullptr);
  ASSERT_NE(item("PopMulti_PopEff_Rotate"), nullptr);
  EXPECT_FALSE(item("PopMulti_PopEff_Rotate")->isEnabled());
  EXPECT_FALSE(item("PopEffettiPopEff_OilPaint")->isVisible());
  ASSERT_EQ(test::Component<QMenu>(*window, "PopEffettiBatch")->actions().front(),
            window->ImageEdit().PopEffettiBatchOverwrite);

  window->ImageEdit().PopEffettiBatchOverwrite->trigger();
  EXPECT_TRUE(window->ImageEdit().OverwriteBatch);
  window->ImageEdit().BuildTemplateMenus();  // rebuilt: the toggle shows unchecked, the value stays
  EXPECT_TRUE(window->ImageEdit().OverwriteBatch);
  EXPECT_FALSE(window->ImageEdit().PopEffettiBatchOverwrite->isChecked());
  window->ImageEdit().PopEffettiBatchOverwrite->trigger();
  EXPECT_TRUE(window->ImageEdit().OverwriteBatch);
}

TEST_F(MainWindow, ABatchEffectOverwritesTheCheckedCaptures) {
  MakeCatalog(4);
  Open();
  ClickRow(3);
  CheckRow(0);
  CheckRow(2);
  // Every amount dialog that opens is confirmed with the amount 1.
  QTimer confirm;
  confirm.setInterval(5);
  QObject::connect(&confirm, &QTimer::timeout, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog->objectName() != "FormAmountEffetto") return;
    test::Child<QAbstractSlider>(dialog, "ScrollEffetto")->setValue(1);
    test::Child<QAbstractButton>(dialog, "BtnConferma")->click();
  });
  confirm.start();

  // Overwriting: the amount dialog starts the batch, and the strip shows the new pictures.
  window->ImageEdit().PopEffettiBatchOverwrite->trigger();
  test::WindowDriver closeWhenDone(test::CloseWhenFinished);
  window->ImageEdit().RunNamedEffect("Invert", true);
  EXPECT_TRUE(Asked("Questa operazione sovrascriverà tutti gli screenshot correntemente selezionati. "
                    "L'operazione non potrà essere annullata. Si desidera continuare?"));
  for (int n : {0, 2}) {
    const QColor before = test::CapturePicture(n, 64, 48).pixelColor(1, 1);
    const QColor inverted(255 - before.red(), 255 - before.green(), 255 - before.blue());
    ASSERT_TRUE(LocateImageRow(*DC->TblScreens, n));
    EXPECT_EQ(LoadBmpFile(DC->TblScreens->FieldByName("Path")->AsString()).pixelColor(1, 1), inverted) << n;
    EXPECT_EQ(window->CatalogView().StripEntries[static_cast<std::size_t>(n)]->Thumbnail.pixelColor(1, 1), inverted) << n;
  }
  EXPECT_EQ(window->CatalogView().StripEntries[1]->Thumbnail.pixelColor(1, 1), test::CapturePicture(1, 64, 48).pixelColor(1, 1));
}

// A batch in place over the capture on display leaves the viewer showing the stored result,
// once the user has let the viewer's own edits go; refused, nothing is overwritten.
TEST_F(MainWindow, ABatchInPlaceOverTheCaptureOnDisplayShowsTheStoredResult) {
  MakeCatalog(3);
  Open();
  ClickRow(1);
  CheckRow(1);
  CheckRow(2);
  const QColor stored = test::CapturePicture(1, 64, 48).pixelColor(1, 1);
  const QColor inverted(255 - stored.red(), 255 - stored.green(), 255 - stored.blue());
  const auto shown = [this] { return window->Picture()->MemoryImage().pixelColor(1, 1); };
  window->ImageEdit().PopEffettiBatchOverwrite->trigger();
  QTimer confirm;  // every amount dialog that opens is confirmed
  confirm.setInterval(5);
  QObject::connect(&confirm, &QTimer::timeout, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->objectName() == "FormAmountEffetto")
      test::Child<QAbstractButton>(dialog, "BtnConferma")->click();
  });
  confirm.start();
  test::WindowDriver closeWhenDone(test::CloseWhenFinished);

  // Unsaved edits the user keeps: no batch.
  window->ImageModified = true;
  std::vector<std::string> asked;  // yes to overwriting, no to dropping the edits
  SetMessageBoxHook([&asked](QWidget*, const std::string& text, const std::string&, int) {
    asked.push_back(text);
    return asked.size() == 1 ? kIdYes : kIdNo;
  });
  window->ImageEdit().RunNamedEffect("Invert", true);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Questa operazione annullerà tutte le modifiche all'immagine corrente. Continuare comunque?");
  ASSERT_TRUE(LocateImageRow(*DC->TblScreens, 2));
  EXPECT_EQ(DC->TblScreens->FieldByName("Path")->AsString(), ScreensFolder() + "Capture_2.bmp") << "no capture was rewritten";

  // Let go: the viewer shows the new file, with nothing left to save.
  test::BoxRecorder yes(kIdYes);
  window->ImageEdit().RunNamedEffect("Invert", true);
  EXPECT_EQ(yes.boxes.size(), 2u);
  EXPECT_EQ(shown(), inverted);
  EXPECT_FALSE(window->ImageModified);

  // Torn edges in place through the batch menu: the viewer shows the capture's new PNG.
  QAction* fracture = nullptr;
  for (QAction* item : window->findChildren<QAction*>())
    if (item->objectName().startsWith("PopMulti_") && item->objectName().endsWith("PopFratturaQuestaImmagine"))
      fracture = item;
  ASSERT_NE(fracture, nullptr);
  ConfirmNextDialog();
  fracture->trigger();
  ASSERT_TRUE(LocateImageRow(*DC->TblScreens, 1));
  EXPECT_EQ(DC->TblScreens->FieldByName("Path")->AsString(), ScreensFolder() + "Capture_1.PNG");
  EXPECT_GT(window->Picture()->Width(), 64) << "the torn-edge result is larger by its margin";
  EXPECT_FALSE(window->ImageModified);
}

// "In un altro file" under the batch menu: torn edges, drop shadow and the transparency mask
// each write one PNG with transparency per checked capture into the chosen folder, named by the
// scheme, and leave the catalog as it was.
TEST_F(MainWindow, BatchAlphaEffectsWriteOnePngPerCheckedCaptureIntoAnotherFolder) {
  MakeCatalog(4);
  // White on the left (transparent), black on the right (opaque).
  auto mask = TPngPicture::CreateBlank(0, 8, 16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) mask->Scanline(y)[x] = 255;
  mask->SaveToFile(MaskFolder() + "Meta.PNG");
  Open();
  CheckRow(1);
  CheckRow(3);
  const test::TempDir out;
  const auto batchItem = [this](const char* suffix) -> QAction* {
    for (QAction* item : window->findChildren<QAction*>())
      if (item->objectName().startsWith("PopMulti_") && item->objectName().endsWith(suffix)) return item;
    return nullptr;
  };
  // Points of a result, with the point of the 64 x 48 capture they show (none: transparent) or
  // whether they are part of the shadow.
  struct Point {
    QPoint at;
    std::optional<QPoint> capture;
    bool shadow = false;
  };
  // The settings' dialog as it opens: a margin of 20 pixels, a black border, a shadow 5 pixels to
  // the right and below. The drop shadow frames the capture in the margin; torn edges cut at
  // random up to 20 pixels into it. The mask keeps the size and clears the left half.
  const std::vector<Point> shadow = {{{0, 0}, std::nullopt}, {{28, 24}, QPoint(8, 4)}, {{80, 30}, QPoint(60, 10)},
                                     {{87, 50}, std::nullopt, true}};
  const std::vector<Point> torn = {{{0, 0}, std::nullopt}, {{103, 87}, std::nullopt}, {{42, 44}, QPoint(22, 24)},
                                   {{62, 46}, QPoint(42, 26)}};
  const std::vector<Point> halves = {{{4, 4}, std::nullopt}, {{60, 4}, QPoint(60, 4)}, {{56, 40}, QPoint(56, 40)}};
  const struct {
    const char* item;
    std::string name;  // the scheme is the name and the index
    bool mask;
    QSize size;
    const std::vector<Point>& points;
  } cases[] = {{"PopOmbraSuFile", "Ombra ", false, {104, 88}, shadow},
               {"PopFratturaSuFile", "Frattura ", false, {104, 88}, torn},
               {"PopMaskTrasparenzaSuFile", "Maschera ", true, {64, 48}, halves}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    QAction* item = batchItem(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    if (c.mask) {
      test::WhenModal([](QWidget* dialog) {
        auto* list = test::Child<QListWidget>(dialog, "ListMaschere");
        list->setCurrentRow(0);
        test::Child<QAbstractButton>(dialog, "BtnConferma")->click();
      });
    } else {
      ConfirmNextDialog();  // the torn-edge settings as they are
    }
    test::WhenModal([&out](QWidget* modal) {
      auto* folders = qobject_cast<QFileDialog*>(modal);
      ASSERT_TRUE(folders) << modal->metaObject()->className();
      folders->setDirectory(QString::fromStdString(out.Path()));
      static_cast<QDialog*>(folders)->accept();
    });
    test::WhenModal([&c](QWidget* dialog) {
      test::Child<QComboBox>(dialog, "EditSchemaNome")->lineEdit()->setText(QString::fromStdString(c.name + "[Index]"));
      test::Child<QAbstractButton>(dialog, "BtnConferma")->click();
    });
    test::WindowDriver closeWhenDone(test::CloseWhenFinished);
    item->trigger();
    for (int n : {1, 3}) {
      const std::string file = out.Path() + c.name + std::to_string(n) + ".PNG";
      const QImage written = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(written.isNull()) << file;
      ASSERT_EQ(written.size(), c.size) << file;
      const QImage capture = test::CapturePicture(n, 64, 48);
      for (const Point& p : c.points) {
        const QRgb pixel = written.pixel(p.at);
        if (p.capture) {
          const QRgb expected = capture.pixel(*p.capture);
          EXPECT_EQ(qAlpha(pixel), 255) << file << " at " << p.at.x() << "," << p.at.y();
          EXPECT_LE(std::abs(qRed(pixel) - qRed(expected)) + std::abs(qGreen(pixel) - qGreen(expected)) +
                        std::abs(qBlue(pixel) - qBlue(expected)),
                    6)
              << file << " at " << p.at.x() << "," << p.at.y() << " shows the capture";
        } else if (p.shadow) {
          EXPECT_GT(qAlpha(pixel), 0) << file << " at " << p.at.x() << "," << p.at.y() << " is shadow";
          EXPECT_EQ(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 0) << file << " the shadow is black";
        } else {
          EXPECT_EQ(qAlpha(pixel), 0) << file << " at " << p.at.x() << "," << p.at.y() << " is transparent";
        }
      }
    }
    for (int n : {0, 2})
      EXPECT_FALSE(fs::exists(out.Path() + c.name + std::to_string(n) + ".PNG"));
  }
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  for (int n : {1, 3}) {
    ASSERT_TRUE(LocateImageRow(*DC->TblScreens, n));
    EXPECT_EQ(DC->TblScreens->FieldByName("Path")->AsString(), ScreensFolder() + "Capture_" + std::to_string(n) + ".bmp");
  }
}

TEST_F(MainWindow, MenuSeparatorsShowNoText) {
  Open();
  int separators = 0;
  for (const QMenu* menu : window->findChildren<QMenu*>())
    for (const QAction* item : menu->actions())
      if (item->isSeparator()) {
        ++separators;
        EXPECT_TRUE(item->text().isEmpty()) << menu->objectName().toStdString() << ": " << item->text().toStdString();
      }
  EXPECT_GT(separators, 0);
}

TEST_F(MainWindow, TemplatesAreCopiedOntoTheLayerAndTakenAwayAgain) {
  MakeCatalog(5);
  Open();
  // Without templates: only the cancel item (and its separator), and nothing for the batch.
  EXPECT_EQ(test::Component<QMenu>(*window, "PopModelli")->actions().size(), 2);
  EXPECT_TRUE(test::Component<QMenu>(*window, "PopModelliBatch")->actions().isEmpty());

  const std::string layer = "[*Generale*]\r\nVersione=1\r\n";
  std::ofstream(UserSubFolder("Templates") + "Base.scl") << layer;
  window->ImageEdit().BuildTemplateMenus();
  ASSERT_EQ(test::Component<QMenu>(*window, "PopModelli")->actions().size(), 3);
  QAction* base = test::Component<QMenu>(*window, "PopModelli")->actions().front();
  EXPECT_EQ(base->text(), QStringLiteral("Base"));

  base->trigger();  // no capture on display: no layer is written anywhere
  EXPECT_FALSE(fs::exists(DescriptorFile(-1)));
  ClickRow(2);
  base->trigger();
  std::string written;
  ASSERT_TRUE(ReadWholeFile(DescriptorFile(2), written));
  EXPECT_EQ(written, layer);
  window->ImageEdit().CancelTemplateOfCurrent();
  EXPECT_FALSE(fs::exists(DescriptorFile(2)));

  // A folder named as a template is not listed; a file of junk is refused with its reason.
  fs::create_directories(UserSubFolder("Templates") + "Cartella.scl");
  std::ofstream(UserSubFolder("Templates") + "Rumore.scl") << std::string(100000, '\x93');
  window->ImageEdit().BuildTemplateMenus();
  const auto itemOf = [&](const QString& name) -> QAction* {
    for (QAction* action : test::Component<QMenu>(*window, "PopModelli")->actions())
      if (action->text() == name) return action;
    return nullptr;
  };
  EXPECT_EQ(itemOf(QStringLiteral("Cartella")), nullptr);
  QStringList managed;
  test::WhenModal([&managed](QWidget* dialog) {
    auto* list = test::Child<QListWidget>(dialog, "Lista");
    for (int row = 0; row < list->count(); ++row) managed << list->item(row)->text();
    static_cast<QDialog*>(dialog)->reject();
  });
  window->ImageEdit().PopManageModelliClick();
  EXPECT_TRUE(managed.contains(QStringLiteral("Rumore.scl"))) << managed.join(", ").toStdString();
  EXPECT_FALSE(managed.contains(QStringLiteral("Cartella.scl"))) << "the template management lists a folder";
  const std::pair<QString, std::string> refused[] = {
      {QStringLiteral("Rumore"), "Rumore.scl non \xC3\xA8 un modello: non contiene alcun oggetto."}};
  for (const auto& [name, says] : refused) {
    QAction* item = itemOf(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    boxes.boxes.clear();
    item->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u) << name.toStdString();
    EXPECT_NE(boxes.boxes[0].text.find(says), std::string::npos) << boxes.boxes[0].text;
    EXPECT_FALSE(fs::exists(DescriptorFile(2))) << name.toStdString();
  }
}

// A template replaces the layer of the capture on display; when that layer holds annotations
// of the capture's own, the user is asked first, and a No keeps them.
TEST_F(MainWindow, ATemplateAsksBeforeItReplacesTheCapturesOwnAnnotations) {
  MakeCatalog(4);
  Open();
  const std::string layer = "[*Generale*]\r\nScala=10\r\n[Ellisse_1]\r\nX=1\r\nY=1\r\nW=9\r\nH=9\r\nKindOf=Forma\r\n";
  ASSERT_TRUE(WriteFileAtomically(UserSubFolder("Templates") + "Base.scl", layer));
  window->ImageEdit().BuildTemplateMenus();
  QAction* base = test::Component<QMenu>(*window, "PopModelli")->actions().front();
  const std::string own = "[*Generale*]\r\nScala=10\r\n[Nota_1]\r\nText=mia\xA7\r\nKindOf=Testo\r\n";
  const std::string asked = "L'immagine ha già delle annotazioni: il modello le sostituirà e non potranno essere "
                            "recuperate. Applicare il modello?";
  const struct {
    int capture;
    std::string before;  // empty: no layer file
    bool asked;
  } cases[] = {{0, "", false}, {1, "[*Generale*]\r\nScala=10\r\n", false}, {2, own, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capture);
    if (!c.before.empty()) {
      ASSERT_TRUE(WriteFileAtomically(DescriptorFile(c.capture), c.before));
    }
    ClickRow(c.capture);
    boxes.boxes.clear();
    base->trigger();
    EXPECT_EQ(Asked(asked), c.asked);
    EXPECT_EQ(boxes.boxes.size(), c.asked ? 1u : 0u);
    std::string written;
    ASSERT_TRUE(ReadWholeFile(DescriptorFile(c.capture), written));
    EXPECT_EQ(written, layer);
  }

  ASSERT_TRUE(WriteFileAtomically(DescriptorFile(3), own));
  ClickRow(3);
  test::BoxRecorder no(kIdNo);
  base->trigger();
  ASSERT_EQ(no.boxes.size(), 1u);
  EXPECT_EQ(no.boxes[0].text, asked);
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(DescriptorFile(3), kept));
  EXPECT_EQ(kept, own) << "the capture's own annotations were replaced";
}

TEST_F(MainWindow, TornEdgesComeBackIntoTheViewerAsOneSnapshot) {
  MakeCatalog(3);
  Open();
  ClickRow(1);
  window->ImageModified = false;
  const int snapshots = window->PaintEngine->UndoCount();
  ConfirmNextDialog();
  window->ImageEdit().ApplyFractureToCurrent("");
  // The 62 x 46 top-left part, with the same padding added on every side.
  const int padding = (window->Picture()->Width() - 62) / 2;
  EXPECT_GT(padding, 0);
  EXPECT_EQ(window->Picture()->Width(), 62 + 2 * padding);
  EXPECT_EQ(window->Picture()->Height(), 46 + 2 * padding);
  EXPECT_EQ(window->PaintEngine->UndoCount(), snapshots + 1);
  EXPECT_TRUE(window->ImageModified);
  EXPECT_FALSE(fs::exists(GetTempFolder() + "Capture_1Temp.PNG"));
}

}  // namespace
}  // namespace ravelo
