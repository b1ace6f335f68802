/*
 * Drives the main window's capture commands on a live X display and compares the stored pictures,
 * pixel by pixel, with a pattern window that covers the screen. The fixture makes the main window
 * on first use, so a test writes its settings and catalog files before it calls Main(). Input goes
 * through the X server or straight to menu items and handlers, and comes out as a picture file, a
 * thumbnail and a catalog row that the tests read back from disk. Commands that open a pick form
 * or a dialog return only when it closes, so the answer is registered first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "capture/CaptureController.h"
#include "capture/Capturearea.h"
#include "capture/Captureseries.h"
#include "capture/Coloricatturati.h"
#include "capture/Cppmagnifier.h"
#include "capture/Fakebackground.h"
#include "capture/Magnify.h"
#include "capture/Multimonitor.h"
#include "capture/Pickform.h"
#include "capture/Schedulatore.h"
#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "capture/Scrollcapture.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "controls/FlatPanel.h"
#include "foundation/Clock.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pngcodec.h"
#include "platform/CursorImage.h"
#include "platform/GlobalHotKeys.h"
#include "platform/ShortcutText.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Component.h"
#include "tests/support/EventPump.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/ModalDriver.h"
// Xlib after Qt.
#include "tests/capture/CaptureTestSupport.h"
#include "tests/capture/HelperProgram.h"
#include "tests/support/EventPump.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The main window over a private catalog, hidden, on a screen covered by a pattern window;
// captures wait for nothing.
class CaptureCommands : public test::CatalogFixture {
 protected:
  // Settings are written before any window exists, because Main() makes the window lazily and a
  // test may still change them. The connection comes first: the screen size and the pattern window
  // are both obtained through it.
  void SetUp() override {
    REQUIRE_DISPLAY();
    x_ = std::make_unique<test::TestConnection>();
    screen_ = x_->ScreenRect();
    pattern_ = test::CoverScreenWithPattern(*x_);
    ProgramSettings.DelayCattura = 0;
    ProgramSettings.DimAnteprime = 64;
  }
  // The window goes while the X connection still stands. The active-window property sits on the
  // root window, which outlives the test, so it is deleted by hand or the next test would find it.
  // The monitors are read again only after the test body, and with it any TwoMonitors object, has
  // ended. The check on x_ covers a SetUp that stopped before connecting.
  void TearDown() override {
    window_.reset();
    FormRaveloMain = nullptr;
    if (x_) {
      x_->DeleteProperty(x_->root(), "_NET_ACTIVE_WINDOW");
      InitMonitors();
    }
  }

  // Makes the window on the first call and returns the same one afterwards. A test that resets
  // window_ and calls this again gets a new window over the same catalog and configuration, which
  // is how a restart of the program is played.
  TFormRaveloMain& Main() {
    if (!window_) {
      window_ = std::make_unique<TFormRaveloMain>();
      FormRaveloMain = window_.get();
    }
    return *window_;
  }

  static bool WaitForFile(const std::string& path) { return test::PumpUntil([&] { return fs::exists(path); }); }
  // Runs the event loop while it polls, so the work waited for can take place on this same thread;
  // false means the time ran out first.
  static bool WaitForCondition(const std::function<bool()>& done, int ms = test::kWaitMs) {
    return test::PumpUntil(done, ms);
  }
  // The command returns once xdotool has sent the keys, not once the program has handled them, so
  // a caller has to wait for the effect. The assertion leaves only this helper when it fails; the
  // test itself goes on.
  static void Keys(const char* keys) { ASSERT_EQ(std::system((std::string("xdotool key ") + keys).c_str()), 0); }
  // Presses keys and then a key of the test's own: the server sends in order, so once that has
  // come, the keys before it have reached the window, which handles them from what it has read.
  static void KeysThenSettle(const char* keys) {
    bool marked = false;
    // The marker is registered before the keys are sent, because a press that comes before its
    // registration would be lost and the wait below would run out.
    const auto marker = platform::CreateX11GlobalHotKeys([&](int) { marked = true; });
    ASSERT_EQ(marker->Register(1, *platform::ParseShortcutText("Ctrl+Shift+F11")), platform::HotKeyStatus::kRegistered);
    Keys((std::string(keys) + " ctrl+shift+F11").c_str());
    ASSERT_TRUE(test::PumpUntil([&] { return marked; })) << "the marker key after \"" << keys << "\" never came";
    // Handling a key may only have posted further work. Sending what is posted and then processing
    // events lets it run, so that a test can conclude from an unchanged catalog that the keys did
    // nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // Runs the series' queued shots until none waits or runs.
  void SettleSeries() {
    // An empty queue is not enough: a shot already taken off it may still be on its way to the
    // disk, so the running flag has to be down as well.
    ASSERT_TRUE(test::PumpUntil([&] { return Main().Capture().Series->Shots.Waiting() == 0 && !Main().Capture().Series->Shots.Running(); }))
        << "the series' shots never ended";
  }
  static std::string Capture(int n, const char* extension = ".bmp") {
    // The folder is asked for at each call, so the path follows a test that changes
    // DirectoryCattura. With the default extension, 0 gives a file named "Capture_0.bmp".
    return ScreensFolder() + CaptureFileName(n) + extension;
  }
  static QImage Stored(int n) { return LoadBmpFile(Capture(n)).convertToFormat(QImage::Format_RGB32); }
  static std::string Mismatch(const QImage& image, const QRect& source) {
    // The pattern check works on the program's own bitmap type, so the picture is brought to
    // 24-bit BGR and copied into one. The source rectangle is in screen coordinates: the pattern's
    // colour depends on the position, so a picture of the right size taken from the wrong place is
    // found out too.
    QImage copy = image.convertToFormat(QImage::Format_BGR888);
    auto bitmap = std::make_unique<TRawBMP>();
    bitmap->CopyFromImage(copy);
    return test::PatternMismatch(*bitmap, source);
  }
  // "" when both pictures have the same size and pixels, else the first difference.
  static std::string Difference(const QImage& a, const QImage& b) {
    const QImage one = a.convertToFormat(QImage::Format_RGB32), two = b.convertToFormat(QImage::Format_RGB32);
    // Sizes are compared first, since the loop below reads both pictures with the coordinates of
    // the first one.
    if (one.size() != two.size()) return "sizes differ";
    for (int y = 0; y < one.height(); ++y)
      for (int x = 0; x < one.width(); ++x)
        if (one.pixel(x, y) != two.pixel(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
  }
  // The stored TblScreens row of capture n as "Screens.dat" holds it.
  static std::unique_ptr<TCatalogTable> SavedRows() {
    // The rows come from the file and not from the window's tables, so a test sees what was really
    // saved. The caller owns the table and has to locate a row before reading its fields.
    auto table = CreateScreensTable();
    auto format = CreateCatalogFormat();
    table->LoadFromFileViaFormat(ScreensDatPath(), format.get());
    return table;
  }
  // Looks the action up by its object name and makes the window if there is none yet. An unknown
  // name gives a null pointer, which most callers use without a check.
  QAction* Item(const char* name) { return Main().findChild<QAction*>(name); }

  std::unique_ptr<test::TestConnection> x_;
  QRect screen_;
  Window pattern_ = 0;  // stands for the desktop
  std::unique_ptr<TFormRaveloMain> window_;
};

// Two shots are taken with the pointer moved in between, so that the second row has a known
// pointer position to compare. The first also shows that indices begin at 0.
TEST_F(CaptureCommands, DesktopHotKeyStoresTheScreenAsAnIndependentGrabSeesIt) {
  Main();
  Keys("ctrl+F8");
  ASSERT_TRUE(WaitForFile(Capture(0)));
  test::FakeInput(x_->display()).Move(QPoint(123, 45));
  Keys("ctrl+F8");
  ASSERT_TRUE(WaitForFile(Capture(1)));
  EXPECT_EQ(Main().HighestIndex, 1);

  const std::string independent = home_.Path() + "root.png";
  // ImageMagick's import reads the root window by a route of its own, so an error shared by the
  // program's grabber and the pattern check would still show. It runs after the second shot, with
  // nothing changed on the screen in the meantime.
  ASSERT_EQ(std::system(("import -window root '" + independent + "'").c_str()), 0);
  const QImage stored = Stored(1);
  EXPECT_EQ(Difference(stored, QImage(QString::fromStdString(independent))), "");
  EXPECT_EQ(Mismatch(stored, screen_), "");
  EXPECT_TRUE(fs::exists(ThumbnailFileName(1)));

  auto rows = SavedRows();
  ASSERT_TRUE(rows->Locate("ImgIndex", TVariant(1), 0));
  EXPECT_EQ(CatalogStore(*rows).Path(), Capture(1));
  EXPECT_EQ(CatalogStore(*rows).Row().CursorX, 123);
  EXPECT_EQ(CatalogStore(*rows).Row().CursorY, 45);
  EXPECT_NE(CatalogStore(*rows).Row().CursorID, 0);
  EXPECT_EQ(CatalogStore(*rows).Width(), screen_.width());
  EXPECT_EQ(CatalogStore(*rows).Height(), screen_.height());
  // Dates count in days, so 1.0 / 1440 allows a difference of one minute.
  EXPECT_NEAR(CatalogStore(*rows).Date(), Now(), 1.0 / 1440);
}

TEST_F(CaptureCommands, CursorIsDrawnAtItsPositionLessItsHotSpot) {
  ProgramSettings.SalvaCursoreDesktop = true;
  const QPoint pointer(300, 200);
  test::FakeInput(x_->display()).Move(pointer);
  // The shape is read before the capture and with the pointer already in place, because it depends
  // on the window under the pointer.
  platform::CursorImage cursor;
  ASSERT_TRUE(platform::CreateX11CursorSource()->CurrentCursor(cursor));
  Main().Capture().BtnCatturaDesktopClick();
  const QImage stored = Stored(0);
  ASSERT_EQ(stored.size(), screen_.size());
  // The picture of the cursor begins at the pointer less the hot spot: with a hot spot of (4, 3)
  // and the pointer at (300, 200) its top left corner would be (296, 197).
  const QRect shape(pointer - QPoint(cursor.xHot, cursor.yHot), QSize(cursor.width, cursor.height));
  int opaque = 0;
  std::string fault;
  for (int y = 0; y < screen_.height() && fault.empty(); ++y)
    for (int x = 0; x < screen_.width() && fault.empty(); ++x) {
      const QRgb pixel = stored.pixel(x, y) & 0xFFFFFF;
      // Everything outside the cursor's rectangle must still be the bare pattern, which catches a
      // cursor drawn a pixel too far as well as one drawn twice.
      if (!shape.contains(x, y)) {
        if (pixel != test::PatternAt(x, y)) fault = "outside the cursor at " + std::to_string(x) + "," + std::to_string(y);
        continue;
      }
      const std::uint32_t argb = cursor.argb[static_cast<std::size_t>(y - shape.y()) * cursor.width + (x - shape.x())];
      // A pixel that is partly or wholly transparent is mixed with the pattern and equals neither
      // colour, so only alpha 255 is compared.
      if (argb >> 24 != 0xFF) continue;
      ++opaque;
      if (pixel != (argb & 0xFFFFFF)) fault = "cursor pixel at " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(fault, "");
  // With no opaque pixel the loop would have compared nothing inside the cursor and passed for a
  // capture without one.
  EXPECT_GT(opaque, 0);
}

TEST_F(CaptureCommands, PostCaptureCommandGetsTheNewPathAsOneArgument) {
  // The folder has a space in its name on purpose: the command template does not quote the path
  // field, yet the path has to arrive as a single argument.
  ProgramSettings.DirectoryCattura = home_.Path() + "My Captures/";
  const std::string out = home_.Path() + "args.txt";
  // The script writes each argument after the output path on a line of its own and closes with
  // END, so a path split at its space would show as two lines.
  ProgramSettings.EvtCatturaDesktop =
      "/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'w').write(chr(10).join(sys.argv[2:] + ['END']))\" " + out +
      " [TblScreens.Path] [TblScreens.Width]";
  Main();
  Keys("ctrl+F8");
  ASSERT_TRUE(WaitForFile(out));
  std::string text;
  // The file exists from the moment the script opens it, before the text is in it, so it is read
  // again until the END mark has arrived.
  test::PumpUntil([&] {
    std::stringstream read;
    read << std::ifstream(out).rdbuf();
    text = read.str();
    return text.find("END") != std::string::npos;
  });
  EXPECT_EQ(text, home_.Path() + "My Captures/Capture_0.bmp\n" + std::to_string(screen_.width()) + "\nEND");
}

TEST_F(CaptureCommands, HotKeyCaptionsFollowTheSettings) {
  // The settings are in place before the window is made, so the first captions checked are those
  // the constructor produced. An item with no key set shows its plain name without brackets.
  ProgramSettings.KeyCatturaDesktop = "(None)";
  ProgramSettings.KeyCatturaOggetto = "Ctrl+F10";
  Main();
  EXPECT_EQ(Item("PopCatturaDesktop")->text(), QStringLiteral("Cattura desktop"));
  EXPECT_EQ(Item("PopCatturaOggetto")->text(), QStringLiteral("Cattura oggetto (Ctrl+F10)"));
  EXPECT_EQ(Item("PopCatturaOggettoTray")->text(), QStringLiteral("Cattura oggetto (Ctrl+F10)"));
  EXPECT_EQ(Item("PopCatturaFinestraTray")->text(), QStringLiteral("Cattura finestra selezionata"));
  ProgramSettings.KeyCatturaDesktop = "Ctrl+F8";
  // Applied twice in a row: the second pass must neither add the key to the caption a second time
  // nor find the key taken by the program's own first registration.
  Main().Capture().ApplyCaptureSettings();
  Main().Capture().ApplyCaptureSettings();
  EXPECT_EQ(Item("PopCatturaDesktop")->text(), QStringLiteral("Cattura desktop (Ctrl+F8)"));
  EXPECT_TRUE(Item("PopCatturaDesktop")->isEnabled());
  EXPECT_TRUE(test::Component<QToolButton>(Main(), "BtnCatturaDesktop")->isEnabled());
  // "(None)" releases the key: pressing it stores nothing.
  ProgramSettings.KeyCatturaDesktop = "(None)";
  Main().Capture().ApplyCaptureSettings();
  KeysThenSettle("ctrl+F8");
  EXPECT_EQ(Main().HighestIndex, -1);
}

// A capture started from a menu item: the grab shows neither the menu nor what it left on
// the main window below it, whatever the delay style.
TEST_F(CaptureCommands, MenuStartedCapturesDoNotShowTheMenu) {
  ProgramSettings.DelayCattura = 30;
  test::FakeInput input(x_->display());
  const QRect main(100, 100, 500, 300);
  // Wraps the grab of a screen rectangle as an image. It is used for the menu while it shows and
  // for the same place once the menu is gone.
  const auto screenImage = [](const QRect& rect) { return TakeAsImage(GrabScreenBitmap(rect)); };
  struct Case {
    const char* item;
    bool sleep;
    bool pick;  // the item opens a pick form over a frozen copy of the screen
  };
  for (const Case& c : {Case{"PopCatturaDesktop", true, false}, Case{"PopCatturaDesktop", false, false},
                        Case{"PopCatturaDesktopTray", true, false}, Case{"PopCatturaSelezione", true, true},
                        Case{"PopDefinisciArea", true, true}}) {
    SCOPED_TRACE(std::string(c.item) + (c.sleep ? " Sleep" : " Delay"));
    // TipoDelay true selects the style traced as Delay, false the one traced as Sleep. The
    // settings have to be applied again for each case.
    ProgramSettings.TipoDelay = !c.sleep;
    Main().Capture().ApplyCaptureSettings();
    Main().setGeometry(main);
    ShowExposed(Main());
    QAction* item = Item(c.item);
    QMenu* menu = nullptr;
    // An action can be attached to several objects, so the list is searched for the one that is a
    // menu; that menu is the one to pop up.
    for (QObject* holder : item->associatedObjects())
      if (auto* owner = qobject_cast<QMenu*>(holder)) menu = owner;
    ASSERT_NE(menu, nullptr);
    // The menu opens 60 pixels inside the window's right edge and reaches beyond it, so that it
    // covers part of the window and part of the pattern, and both have to be restored behind it.
    menu->popup(QPoint(Main().frameGeometry().right() - 60, main.top() + 40));
    const auto itemRect = [&] { return menu->actionGeometry(item).translated(menu->geometry().topLeft()); };
    ASSERT_TRUE(test::PumpUntil([&] { return menu->isVisible() && !Mismatch(screenImage(itemRect()), itemRect()).empty(); },
                                10000))
        << "the menu did not show";
    // The rectangle is kept now, because the menu will be hidden by the time the pictures are
    // compared.
    const QRect shown = menu->geometry();
    QImage during;
    if (c.pick)
      test::WhenPickReady([&](TPickForm&) {
        // What counts for a pick is the frozen copy its form displays, so the screen is grabbed
        // while the form is up. Escape then ends the pick and lets the command return.
        during = screenImage(shown);
        input.Key(XK_Escape);
      });
    const int before = Main().HighestIndex;
    input.Click(itemRect().center());
    ASSERT_TRUE(test::PumpUntil([&] { return c.pick ? !during.isNull() : Main().HighestIndex > before; }, 60000))
        << "the command did not run";
    // The desktop picture starts at the screen's origin, so the menu's screen rectangle can be cut
    // from it without a shift.
    if (!c.pick) during = Stored(Main().HighestIndex).copy(shown);
    test::PumpUntil([&] { return !menu->isVisible() && !QApplication::activePopupWidget(); }, 10000);
    // The reference picture needs the window fully drawn without the menu: repaint draws at once
    // and sync waits until the window system has caught up.
    Main().repaint();
    QGuiApplication::sync();
    EXPECT_EQ(Difference(during, screenImage(shown)), "") << "the menu's place differs from the screen without it";
    // The window may have grown to its minimum size.
    const int right = Main().frameGeometry().right();
    // The strip of the menu's place to the right of the window showed nothing but pattern before.
    // It is moved into the coordinates of the cut picture for the check: if the menu begins at
    // right - 60, the strip begins at column 61.
    const QRect outside(right + 1, shown.top(), shown.right() - right, shown.height());
    ASSERT_FALSE(outside.isEmpty());
    EXPECT_EQ(Mismatch(during.copy(outside.translated(-shown.topLeft())), outside), "");

    // A watch still waiting for a pick form must not live on into the next case and answer a form
    // it was not meant for.
    test::CancelPickWatches();
  }
}

// A hot key another program holds is told in the status line, in the program's language.
TEST_F(CaptureCommands, AHotKeyHeldElsewhereIsToldInTheLanguageOfTheProgram) {
  // X grants a key combination to one client at a time, so a second registration object is enough
  // to play the other program.
  const auto other = platform::CreateX11GlobalHotKeys([](int) {});
  ASSERT_EQ(other->Register(1, *platform::ParseShortcutText("Ctrl+Shift+F7")), platform::HotKeyStatus::kRegistered);
  ProgramSettings.KeyCatturaArea = "Ctrl+Shift+F7";
  Main().Capture().SetupCaptureHotKeys();
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(),
            "Tasto cattura area (Ctrl+Shift+F7): Un altro programma, o un altro tasto rapido, usa gi\xC3\xA0 questa "
            "combinazione di tasti.");
  // Message lines are a star, the message name and the text. Loading them replaces the texts in
  // memory, and the next setup of the keys builds its refusal from them.
  TStringList english;
  english.Add("*Messages.TastoRapidoOccupato=Another program, or another hot key, already uses the key combination.");
  english.Add("*Config.GestioneCattura.KeyCatturaArea=Area capture key");
  LoadMessageLines(english);
  Main().Capture().SetupCaptureHotKeys();
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(),
            "Area capture key (Ctrl+Shift+F7): Another program, or another hot key, already uses the key combination.");
  // A change of language says it again in the new language.
  const std::string language = GetAppSubFolder("Langs") + "Occupato.lng";
  // This language file translates the reason only. The name of the setting has no line in it and
  // comes out in Italian, which is why the message expected below is half from the file and half
  // built in.
  std::ofstream(language) << "*Messages.TastoRapidoOccupato=Tasto occupato.\r\n";
  const std::string before = ProgramSettings.Lingua;
  QAction item;
  item.setData(QStringLiteral("Occupato"));
  Main().PopLinguaClick(&item);
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(),
            "Tasto cattura area (Ctrl+Shift+F7): Tasto occupato.");
  // The language folder lies beside the test program and not in the test's private home, so the
  // file is removed by hand and the earlier language is put back.
  ProgramSettings.Lingua = before;
  std::filesystem::remove(language);
}

// A hot key another program holds when the window is made is told in the status line, not
// hidden by the mail status; after the settings are confirmed in another language, it is told in
// that language, and once the key is free again it is no longer told.
TEST_F(CaptureCommands, AHotKeyRefusedAtStartIsToldAndAfterTheSettingsInTheirLanguage) {
  // Not const, because the key is given up in the middle of the test to see the refusal disappear.
  auto other = platform::CreateX11GlobalHotKeys([](int) {});
  ASSERT_EQ(other->Register(1, *platform::ParseShortcutText("Ctrl+Shift+F7")), platform::HotKeyStatus::kRegistered);
  const std::string langs = GetAppSubFolder("Langs");
  fs::create_directories(langs);
  // The shipped files are copied under names of the test's own, so that removing them at the end
  // touches no other language file in the folder.
  for (const char* name : {"Italiano", "English"})
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + name + ".lng", langs + "Refusal" + name + ".lng",
                  fs::copy_options::overwrite_existing);
  TConfigurazione& config = *UserConfig();
  // The values go through the user configuration and are loaded from there, as at a program start,
  // because the settings dialog later works on that configuration too.
  ASSERT_TRUE(config.WriteString("Interfaccia", "Lingua", "RefusalItaliano"));
  ASSERT_TRUE(config.WriteString("GestioneCattura", "KeyCatturaArea", "Ctrl+Shift+F7"));
  LoadProgramSettings(false);
  const auto status = [&] { return test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(); };
  EXPECT_EQ(status(),
            "Tasto cattura area (Ctrl+Shift+F7): Un altro programma, o un altro tasto rapido, usa gi\xC3\xA0 questa "
            "combinazione di tasti.");

  // Plays a user who changes the language and confirms. The language is written while the form is
  // open, since the confirmation reads the settings again; the handler is registered first because
  // the click on the settings button returns only when the form has closed.
  const auto confirm = [&](const char* language) {
    test::BoxRecorder boxes;  // the test's settings have no template to show
    test::WhenModal([&](QWidget* form) {
      ASSERT_TRUE(config.WriteString("Interfaccia", "Lingua", language));
      test::Child<QPushButton>(form, "BtnConferma")->click();
    });
    Main().BtnImpostazioniClick();
  };
  confirm("RefusalEnglish");
  EXPECT_EQ(status(),
            "Area capture key (Ctrl+Shift+F7): Another program, or another hot key, already uses the key combination.");
  other.reset();
  // The language is the same as before and only the key is free now, so the change of the line can
  // come from nothing but the new registration. The mail status takes its place back.
  confirm("RefusalEnglish");
  EXPECT_EQ(status(), "No mail sent");
  for (const char* name : {"Italiano", "English"}) fs::remove(langs + "Refusal" + name + ".lng");
}

// A key refused, because another program holds it or because its text names none, is told by its
// setting, and its items show no key until it is taken.
TEST_F(CaptureCommands, ARefusedHotKeyIsToldByItsSettingAndNotShownOnItsItems) {
  auto other = platform::CreateX11GlobalHotKeys([](int) {});
  ASSERT_EQ(other->Register(1, *platform::ParseShortcutText("Ctrl+Shift+F5")), platform::HotKeyStatus::kRegistered);
  // Three kinds of text are tried: a valid key that is held elsewhere, one that names no key, and
  // one written loosely that is accepted.
  ProgramSettings.KeyCatturaDesktop = "Ctrl+Shift+F5";
  ProgramSettings.KeyCatturaSelezione = "Ctrl+Pippo";
  ProgramSettings.KeyCatturaOggetto = "ctrl + shift + F9";
  Main().Capture().SetupCaptureHotKeys();
  // A refusal quotes the setting as the user typed it, "Ctrl+Shift+F5", while an item shows an
  // accepted key in its normal form: "ctrl + shift + F9" becomes "Shift+Ctrl+F9".
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(),
            "Tasto cattura desktop (Ctrl+Shift+F5): Un altro programma, o un altro tasto rapido, usa gi\xC3\xA0 questa "
            "combinazione di tasti. Tasto cattura selezione (Ctrl+Pippo): Il testo non indica alcun tasto.");
  const std::pair<const char*, const char*> captions[] = {
      {"PopCatturaDesktop", "Cattura desktop"},
      {"PopCatturaDesktopTray", "Cattura desktop"},
      {"PopCatturaSelezione", "Cattura selezione"},
      {"PopCatturaOggetto", "Cattura oggetto (Shift+Ctrl+F9)"},
  };
  for (const auto& [item, caption] : captions) EXPECT_EQ(Item(item)->text().toStdString(), caption);
  // Once the key is given up, the same setup registers it, and the item that had lost its key
  // shows it again.
  other.reset();
  Main().Capture().SetupCaptureHotKeys();
  EXPECT_EQ(Item("PopCatturaDesktop")->text().toStdString(), "Cattura desktop (Shift+Ctrl+F5)");
}

// Keys refused for one reason are told with it once, and the status line shows them whole at
// the window's first size.
TEST_F(CaptureCommands, HotKeysRefusedForOneReasonAreToldTogether) {
  const auto other = platform::CreateX11GlobalHotKeys([](int) {});
  ASSERT_EQ(other->Register(1, *platform::ParseShortcutText("Ctrl+Shift+F7")), platform::HotKeyStatus::kRegistered);
  ASSERT_EQ(other->Register(2, *platform::ParseShortcutText("Ctrl+Shift+F6")), platform::HotKeyStatus::kRegistered);
  ASSERT_EQ(other->Register(3, *platform::ParseShortcutText("Ctrl+Shift+F5")), platform::HotKeyStatus::kRegistered);
  ProgramSettings.KeyCatturaArea = "Ctrl+Shift+F7";
  ProgramSettings.KeyCatturaEventi = "Ctrl+Shift+F6";
  ProgramSettings.KeyCatturaDesktop = "Ctrl+Shift+F5";
  Main().Capture().SetupCaptureHotKeys();
  QLabel* status = test::Component<QLabel>(Main(), "StatusMessage");
  // Settings refused for the same reason are joined by commas before that reason. Their order is
  // desktop, area, events, whatever the order in which they were assigned above.
  EXPECT_EQ(status->text().toStdString(),
            "Tasto cattura desktop (Ctrl+Shift+F5), Tasto cattura area (Ctrl+Shift+F7), Tasto cattura a eventi "
            "(Ctrl+Shift+F6): Un altro programma, o un altro tasto rapido, usa gi\xC3\xA0 "
            "questa combinazione di tasti.");
  ShowExposed(Main());
  // The label may need more than one layout pass to take its final height, so the shortfall is
  // measured again until nothing of the text is cut.
  EXPECT_TRUE(test::PumpUntil([&] { return test::CaptionShortfall(status) <= 0; }))
      << "the status line cuts the refusal by " << test::CaptionShortfall(status) << " px at " << Main().width()
      << " px";
}

// A refusal told while the window shows takes the lines its text needs in the status line and no
// more, at the window's width and at a narrow one, and leaves the window the height it had.
TEST_F(CaptureCommands, ARefusalLeavesTheWindowItsSize) {
  ShowExposed(Main());
  QLabel* status = test::Component<QLabel>(Main(), "StatusMessage");
  QWidget* bar = Main().statusBar();
  // Lays out what is pending and handles what the server sent, so that what is read after it is
  // what the window shows.
  const auto layOut = [] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  };
  layOut();
  // Measured before any refusal. The difference between bar and label is the room around the text,
  // which has to stay the same however many lines the text takes later.
  const int height = Main().height(), barAroundText = bar->height() - status->height();
  const auto other = platform::CreateX11GlobalHotKeys([](int) {});
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(other->Register(i, *platform::ParseShortcutText("Ctrl+Shift+F" + std::to_string(5 + i))),
              platform::HotKeyStatus::kRegistered);
  ProgramSettings.KeyCatturaDesktop = "Ctrl+Shift+F5";
  ProgramSettings.KeyCatturaArea = "Ctrl+Shift+F6";
  ProgramSettings.KeyCatturaEventi = "Ctrl+Shift+F7";
  // Both widths are evaluated before the loop starts, so the first pass uses the width the window
  // was shown with, even though the body resizes it.
  for (const int width : {Main().width(), 420}) {
    SCOPED_TRACE(width);
    Main().resize(width, height);
    Main().Capture().SetupCaptureHotKeys();
    const auto text = [&] { return status->heightForWidth(status->width()); };
    // All three heights have to agree in the same instant: the label as tall as its wrapped text,
    // the bar taller by the fixed margin only, and the window as high as before.
    const bool settled = test::PumpUntil([&] {
      layOut();
      return status->height() == text() && bar->height() == text() + barAroundText && Main().height() == height;
    });
    EXPECT_TRUE(settled) << "the window is " << Main().height() << " px high, was " << height
                         << " px; the status line is " << status->height() << " px for a text of " << text()
                         << " px, its bar " << bar->height() << " px";
  }
}

// The translation of the window, at the start and on a change of language, keeps the hot keys
// in the captions.
TEST_F(CaptureCommands, CaptureItemsShowTheirHotKeysInEveryLanguage) {
  // As in the refusal test, the shipped files are copied under other names into the folder beside
  // the test program and removed at the end.
  const std::string langs = GetAppSubFolder("Langs");
  fs::create_directories(langs);
  for (const char* name : {"Italiano", "English"})
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + name + ".lng", langs + "Capture" + name + ".lng",
                  fs::copy_options::overwrite_existing);
  ProgramSettings.Lingua = "CaptureItaliano";
  ProgramSettings.KeyCatturaDesktop = "Ctrl+F8";
  ProgramSettings.KeyCatturaSelezione = "Ctrl+F11";
  ProgramSettings.KeyCatturaEventi = "Ctrl+F7";
  struct Case {
    const char* item;
    const char* italian;
    const char* english;
  };
  // The last row has no key in the settings and must stay without brackets in both languages; the
  // tray items must agree with those of the window.
  const Case cases[] = {
      {"PopCatturaDesktop", "Cattura desktop (Ctrl+F8)", "Capture desktop (Ctrl+F8)"},
      {"PopCatturaSelezione", "Cattura selezione (Ctrl+F11)", "Capture selection (Ctrl+F11)"},
      {"PopCatturaEventi", "Cattura eventi (Ctrl+F7)", "Capture on events (Ctrl+F7)"},
      {"PopCatturaDesktopTray", "Cattura desktop (Ctrl+F8)", "Capture desktop (Ctrl+F8)"},
      {"PopCatturaFinestraTray", "Cattura finestra selezionata", "Capture the selected window"},
  };
  for (const Case& c : cases) EXPECT_EQ(Item(c.item)->text().toStdString(), c.italian);
  QAction* english = nullptr;
  // The entry is searched by its data, which holds the file's name without extension; triggering
  // it then follows the path a user's choice takes.
  for (QAction* language : test::Component<QMenu>(Main(), "PopLingue")->actions())
    if (language->data().toString() == QStringLiteral("CaptureEnglish")) english = language;
  ASSERT_NE(english, nullptr);
  english->trigger();
  for (const Case& c : cases) EXPECT_EQ(Item(c.item)->text().toStdString(), c.english);
  for (const char* name : {"Italiano", "English"}) fs::remove(langs + "Capture" + name + ".lng");
}

TEST_F(CaptureCommands, NothingIsTakenWhileCapturesAreNotAllowed) {
  // An active window is announced so that the window command would have something to take. What
  // stops it is then the flag and not the lack of a window.
  x_->SetCardinals(x_->root(), "_NET_ACTIVE_WINDOW", "WINDOW", {x_->CreateWindow(QRect(10, 10, 50, 50))});
  Main().CaptureAllowed = false;
  // No pick form may open: one would wait for a click that never comes.
  test::WhenPickReady([](TPickForm& form) {
    ADD_FAILURE() << "a pick form opened";
    form.close();
  });
  Main().Capture().BtnCatturaDesktopClick();
  Main().Capture().BtnCatturaOggettoClick();
  Main().Capture().BtnCatturaSelezioneClick();
  Main().Capture().BtnCatturaFinestraClick();
  // The window is asked for a second time in this mode because it takes a separate route to a PNG
  // file, which has to respect the flag as well.
  ProgramSettings.WindowCaptureMode = "AlphaChannel";
  Main().Capture().BtnCatturaFinestraClick();
  test::CancelPickWatches();
  EXPECT_EQ(Main().HighestIndex, -1);
  // Not even an empty catalog file may be left behind by a refused command.
  EXPECT_FALSE(fs::exists(ScreensDatPath()));
}

TEST_F(CaptureCommands, AFailedStoreTakesNoIndex) {
  fs::create_directories(Capture(0));  // a folder where the picture goes
  test::BoxRecorder boxes;
  Main();
  // The picture cannot be written where a folder has its name. The index must not advance on such
  // a failure, or the next picture would leave a gap: once the folder is gone, the capture takes 0
  // and not 1.
  Main().Capture().BtnCatturaDesktopClick();
  ASSERT_EQ(boxes.boxes.size(), 1u) << "the failed store is told";
  EXPECT_EQ(Main().HighestIndex, -1);
  fs::remove(Capture(0));
  Main().Capture().BtnCatturaDesktopClick();
  EXPECT_EQ(Main().HighestIndex, 0);
  EXPECT_EQ(Mismatch(Stored(0), screen_), "");
  EXPECT_FALSE(fs::exists(Capture(1)));
}

// A capture folder that stops holding files while the program runs (a file system gone
// read-only, a folder of the kernel's): each capture that fails is told once, in an error box
// in the program's language that names the folder, and nothing reaches the event loop. A
// capture that fails while that box is open is not told again.
TEST_F(CaptureCommands, AStoreThatFailsIsToldOnceInTheLanguageOfTheProgram) {
  Main();
  // Folders cannot be created under /proc, whatever the user's rights, so the store fails in the
  // same way everywhere. The process number makes the name one that is not there.
  const std::string folder = "/proc/Ravelo-" + std::to_string(::getpid()) + "/Catture/";
  ProgramSettings.DirectoryCattura = folder;
  std::vector<test::BoxRecorder::Box> boxes;
  // The recorder is written out here because the first box has to start another capture while it
  // is open. The size test keeps that to the first box: the nested failure, were it told, would be
  // the second entry, and the English box later starts nothing.
  SetMessageBoxHook([&](QWidget*, const std::string& text, const std::string& caption, int flags) {
    boxes.push_back({text, caption, flags});
    if (boxes.size() == 1) Main().Capture().BtnCatturaDesktopClick();  // fails behind the open box
    return kIdOk;
  });
  // The handler is called directly, so an exception that got past it would end here, just as in
  // the running program it would reach the event loop.
  EXPECT_NO_THROW(Main().Capture().BtnCatturaDesktopClick());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Errore");
  EXPECT_EQ(boxes[0].flags, kMbError);
  EXPECT_EQ(boxes[0].text, "La cattura non \xC3\xA8 stata salvata nella cartella " + folder +
                               ": la cartella non esiste e non si pu\xC3\xB2 creare");

  // In English, in English.
  TStringList english;
  english.Add("*Messages.CatturaNonSalvata=The capture was not stored in the folder {0}: {1}");
  english.Add("*Messages.MotivoCartellaMancante=the folder does not exist and cannot be made");
  english.Add("*Messages.TtlErrore=Error");
  LoadMessageLines(english);
  EXPECT_NO_THROW(Main().Capture().BtnCatturaDesktopClick());
  // The hook refers to variables of this test and has to be removed before they go out of scope.
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Error");
  EXPECT_EQ(boxes[1].text,
            "The capture was not stored in the folder " + folder + ": the folder does not exist and cannot be made");
  EXPECT_EQ(Main().HighestIndex, -1);
}

// A damaged "Screens.dat" beside an old capture: the tables stay empty, so a new capture would
// take the old one's index.
TEST_F(CaptureCommands, NoCaptureWhileTheCatalogFailedToLoad) {
  // The files are laid out before Main(), because the catalog is loaded while the window is made.
  // Both old files carry index 0, the one a capture into empty tables would take.
  fs::create_directories(ScreensFolder() + "Thumbs");
  std::ofstream(Capture(0)) << "old picture";
  std::ofstream(ThumbnailFileName(0)) << "old thumbnail";
  std::ofstream(ScreensDatPath()) << "damaged";
  test::BoxRecorder boxes;
  Main();
  ASSERT_EQ(boxes.boxes.size(), 1u) << "the failed load is shown";
  Main().Capture().BtnCatturaDesktopClick();
  ASSERT_EQ(boxes.boxes.size(), 2u) << "the refused capture is told";
  // The refusal has to name the damaged file, so that the user knows what stands in the way.
  EXPECT_NE(boxes.boxes[1].text.find(ScreensDatPath()), std::string::npos) << boxes.boxes[1].text;
  auto read = [](const std::string& path) {
    std::stringstream bytes;
    bytes << std::ifstream(path).rdbuf();
    return bytes.str();
  };
  // The contents are compared and not just the presence of the files: an overwritten picture or a
  // catalog saved afresh over the damaged one would still exist.
  EXPECT_EQ(read(Capture(0)), "old picture");
  EXPECT_EQ(read(ThumbnailFileName(0)), "old thumbnail");
  EXPECT_EQ(read(ScreensDatPath()), "damaged");
  EXPECT_EQ(Main().HighestIndex, -1);
}

TEST_F(CaptureCommands, ObjectAndSelectionPicksStoreWhatWasPickedAndCancelsStoreNothing) {
  // The child lies at (50, 40) inside a parent at (100, 100), hence at (150, 140) on the screen.
  // The click at (200, 190) falls into it, so the innermost window is stored and the pointer's
  // column in it is 200 - 150 = 50.
  const Window parent = x_->CreateWindow(QRect(100, 100, 400, 300));
  x_->CreateWindow(QRect(50, 40, 120, 80), parent);
  test::FakeInput input(x_->display());
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(200, 190)); });
  Main().Capture().BtnCatturaOggettoClick();
  EXPECT_EQ(Mismatch(Stored(0), QRect(150, 140, 120, 80)), "");
  auto rows = SavedRows();
  ASSERT_TRUE(rows->Locate("ImgIndex", TVariant(0), 0));
  EXPECT_EQ(CatalogStore(*rows).Row().CursorX, 50) << "the pointer relative to the object";

  // The drag runs from bottom right to top left. The stored rectangle has to be put in order: 400
  // - 250 = 150 wide and 300 - 220 = 80 high.
  test::WhenPickReady([&](TPickForm&) { input.Drag(QPoint(400, 300), QPoint(250, 220)); });
  Keys("ctrl+F11");
  ASSERT_TRUE(WaitForFile(Capture(1)));
  EXPECT_EQ(Mismatch(Stored(1), QRect(250, 220, 150, 80)), "");

  // A click without a drag selects nothing, and Escape cancels. Each of the three commands gets
  // its own watch, registered just before it, and no index may be used up by them.
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(60, 60)); });
  Main().Capture().BtnCatturaSelezioneClick();
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  Main().Capture().BtnCatturaSelezioneClick();
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  Main().Capture().BtnCatturaOggettoClick();
  EXPECT_EQ(Main().HighestIndex, 1);
  EXPECT_FALSE(fs::exists(Capture(2)));
}

TEST_F(CaptureCommands, WindowCaptureInItsThreeModes) {
  // The test supplies the background form itself. It is deleted before the first fatal assertion,
  // so that a failure there does not leave it to the tests that follow.
  FormFakeBackground = new TFormFakeBackground;
  const QRect rect(200, 150, 160, 100);
  x_->SetCardinals(x_->root(), "_NET_ACTIVE_WINDOW", "WINDOW", {x_->CreateWindow(rect)});
  ProgramSettings.XPadWindow = 10;
  ProgramSettings.YPadWindow = 5;
  // The third spelling is in lower case and is not taken for "AlphaChannel": like the other two it
  // stores the window with its padding. For the window at (200, 150) that is the area from (190,
  // 145), 180 by 110 pixels.
  for (const char* mode : {"Standard", "ExpandArea", "alphachannel"}) {
    ProgramSettings.WindowCaptureMode = mode;
    Main().Capture().BtnCatturaFinestraClick();
    EXPECT_EQ(Mismatch(Stored(Main().HighestIndex), rect.adjusted(-10, -5, 10, 5)), "") << mode;
  }
  ProgramSettings.WindowCaptureMode = "AlphaChannel";
  Main().Capture().BtnCatturaFinestraClick();
  delete FormFakeBackground;
  FormFakeBackground = nullptr;
  ASSERT_EQ(Main().HighestIndex, 3);
  TPngPicture png;
  png.LoadFromFile(Capture(3, ".png"));
  // The PNG has a margin of 20 pixels on every side: 160 + 40 = 200 wide and 100 + 40 = 140 high.
  // Row 19 is the last transparent one, and (20, 20) is the first opaque pixel.
  ASSERT_EQ(png.Width(), rect.width() + 40);
  ASSERT_EQ(png.Height(), rect.height() + 40);
  ASSERT_NE(png.AlphaScanline(0), nullptr);
  EXPECT_EQ(png.AlphaScanline(0)[0], 0);
  EXPECT_EQ(png.AlphaScanline(19)[100], 0);
  EXPECT_EQ(png.AlphaScanline(20)[20], 255);
  // Three bytes to a pixel, blue first. Put together as red, green and blue they must equal the
  // pattern at the window's own corner on the screen.
  const std::uint8_t* bgr = png.Scanline(20) + 20 * 3;
  EXPECT_EQ(static_cast<std::uint32_t>((bgr[2] << 16) | (bgr[1] << 8) | bgr[0]), test::PatternAt(rect.x(), rect.y()));
  EXPECT_EQ(png.AlphaScanline(png.Height() - 1)[png.Width() - 1], 0);
}

TEST_F(CaptureCommands, TrayWindowItemCapturesTheWindowPickedOnTheScreen) {
  const QRect picked(300, 200, 120, 90);
  x_->CreateWindow(picked);
  x_->CreateWindow(QRect(600, 200, 120, 90));
  ProgramSettings.WindowCaptureMode = "Standard";
  // Without a window manager the minimised main window stays on the screen: out of the way.
  Main().setGeometry(screen_.width() - 400, screen_.height() - 300, 300, 200);
  test::FakeInput input(x_->display());
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(350, 250)); });
  Item("PopCatturaFinestraTray")->trigger();
  // No window manager is there to pass the focus on after the main window was minimised, so it is
  // given back to whatever lies under the pointer. XSync makes sure the request has reached the
  // server.
  XSetInputFocus(x_->display(), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(x_->display(), False);
  EXPECT_EQ(Mismatch(Stored(0), picked), "");
}

TEST_F(CaptureCommands, TwoMonitorsMenuCurrentMonitorAndDesktop) {
  // The layout is changed before the window is made, because the monitor menu checked below is
  // filled with the monitors found at that time.
  test::TwoMonitors two(x_->display(), screen_);
  const int half = screen_.width() / 2;
  // With an odd screen width the right half gets the extra column, so the two rectangles always
  // cover the whole screen without overlapping.
  const QRect left(0, 0, half, screen_.height()), right(half, 0, screen_.width() - half, screen_.height());
  auto size = [](const QRect& r) { return "(" + std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")"; };
  Main();
  std::vector<std::string> captions;
  for (QAction* item : test::Component<QMenu>(Main(), "MonitorMenu")->actions())
    captions.push_back(item->isSeparator() ? "|" : item->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Display 1 - RaveloLeft " + size(left) + " *",
                                                "Display 2 - RaveloRight " + size(right) + " ", "|",
                                                "Seleziona in base al cursore"}));
  EXPECT_EQ(test::Component<QLabel>(Main(), "LblDisplay")->text(), QStringLiteral("Display 1"));
  EXPECT_TRUE(Item("PopMonitor_1")->isChecked());

  // The monitor chosen in the menu.
  Item("PopMonitor_2")->trigger();
  EXPECT_EQ(test::Component<QLabel>(Main(), "LblDisplay")->text(), QStringLiteral("Display 2"));
  EXPECT_FALSE(Item("PopMonitor_1")->isChecked());
  Main().Capture().BtnCatturaDesktopClick();
  EXPECT_EQ(Mismatch(Stored(0), right), "");

  // The monitor under the pointer.
  Item("PopMonitorAtCursor")->trigger();
  EXPECT_TRUE(Main().Capture().UseMonitorAtCursor);
  test::FakeInput input(x_->display());
  input.Move(QPoint(20, 20));
  Main().Capture().BtnCatturaDesktopClick();
  EXPECT_EQ(Mismatch(Stored(1), left), "");
  // The pointer is 20 pixels into the right monitor. The row must hold 20 and not the screen
  // column, which is larger by the width of the left monitor.
  input.Move(right.topLeft() + QPoint(20, 20));
  Main().Capture().BtnCatturaDesktopClick();
  EXPECT_EQ(Mismatch(Stored(2), right), "");
  auto rows = SavedRows();
  ASSERT_TRUE(rows->Locate("ImgIndex", TVariant(2), 0));
  EXPECT_EQ(CatalogStore(*rows).Row().CursorX, 20) << "the pointer relative to the monitor";

  // Choosing a monitor clears the check mark but the mode stays on.
  Item("PopMonitor_1")->trigger();
  EXPECT_FALSE(Item("PopMonitorAtCursor")->isChecked());
  EXPECT_TRUE(Main().Capture().UseMonitorAtCursor);
  // The pointer was left on the right monitor and triggering an action does not move it. With the
  // cursor mode still on, the label therefore says Display 2 although the first monitor was
  // chosen.
  EXPECT_EQ(test::Component<QLabel>(Main(), "LblDisplay")->text(), QStringLiteral("Display 2"));

  // Selection on the current monitor, in screen coordinates.
  test::WhenPickReady([&](TPickForm&) { input.Drag(right.topLeft() + QPoint(30, 40), right.topLeft() + QPoint(90, 70)); });
  Main().Capture().BtnCatturaSelezioneClick();
  // Picks report screen coordinates on the second monitor too: from (30, 40) to (90, 70) inside it
  // makes 60 by 30 pixels, offset by the monitor's corner.
  EXPECT_EQ(Mismatch(Stored(3), QRect(right.topLeft() + QPoint(30, 40), QSize(60, 30))), "");
}

// The scrolling window of another program (tests/capture/ScrollHelper.cpp): lines of one
// pixel that encode their number, a green border, its position in a property.
class ScrollHelper {
 public:
  // The helper announces itself by printing its window's number. When it does not start or print
  // in time the number stays 0, which the test checks before it goes on.
  ScrollHelper(Display* display, const QRect& rect, int lines, int start, int border) : display_(display) {
    process_.start(RAVELO_SCROLL_HELPER,
                   {QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
                    QString::number(rect.height()), QString::number(lines), QString::number(start), "40",
                    QString::number(border)});
    if (process_.waitForReadyRead(test::kWaitMs)) window_ = process_.readLine().trimmed().toULong();
  }
  // Waits for the process to end, so that the next case does not meet two helpers at the same
  // place on the screen.
  ~ScrollHelper() {
    process_.kill();
    process_.waitForFinished();
  }
  Window window() const { return window_; }
  // Asks the server for the position the helper publishes. Xlib hands 32-bit property values over
  // as longs, hence the cast; -1 stands for a property that is not there, and the buffer belongs
  // to the caller and has to be freed.
  int Position() const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display_, window_, XInternAtom(display_, "RAVELO_SCROLL_POS", False), 0, 1, False,
                       XA_CARDINAL, &type, &format, &count, &after, &data);
    const int position = count == 1 ? static_cast<int>(*reinterpret_cast<unsigned long*>(data)) : -1;
    if (data) XFree(data);
    return position;
  }

 private:
  Display* display_;
  QProcess process_;
  Window window_ = 0;
};

// "" when the picture holds the helper's lines from line 0 on, each once and in order, in
// `pieces` pages (0: any number) each framed by `frame` red pixels; whole windows show the
// helper's green border of `border` pixels around the lines once, above the first line and
// below the last. `lastLine` (when not -1) is the last line it must show.
std::string ScrollLayoutMismatch(const QImage& image, QSize view, int border, bool client, int frame, int pieces,
                                 int lastLine) {
  // A client capture shows the view alone, a window capture adds the border on both sides: a view
  // of 240 by 200 with a border of 3 gives pages of 246 by 206.
  const QSize page = client ? view : view + QSize(2 * border, 2 * border);
  const int inset = client ? 0 : border;
  if (image.width() != page.width() + 2 * frame) return "width " + std::to_string(image.width());
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
  // Compares a whole row with the colour a function gives for each column. Alpha is masked out,
  // since only the three colours matter.
  const auto rowIs = [&](int y, const std::function<QRgb(int x)>& wanted) {
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (wanted(x) & 0xFFFFFF)) return false;
    return true;
  };
  // Builds the expected row of a page: red in the frame columns, green in the border columns, the
  // given colour between them. That colour is captured by value because the returned function is
  // called after this one has ended.
  const auto framed = [&](QRgb inside) {
    return [&, inside](int x) {
      const int px = x - frame;
      if (px < 0 || px >= page.width()) return red;
      return px >= inset && px < inset + view.width() ? inside : green;
    };
  };
  int pagesSeen = 0, line = 0, greenAbove = 0, greenBelow = 0, redRun = 0;
  bool inPage = false;
  // Walks down the picture once and keeps track of whether it is inside a page. Red rows end a
  // page, the first other row begins the next, and the line counter runs on across pages, so a
  // line repeated or lost at a seam is found at its row.
  for (int y = 0; y < image.height(); ++y) {
    if (rowIs(y, [&](int) { return red; })) {
      if (inPage) redRun = 0;
      inPage = false;
      ++redRun;
      continue;
    }
    if (!inPage) {
      // The first page has one frame above it. Between two pages the lower frame of one touches
      // the upper frame of the next, so with a frame of 5 the run there is 10 rows.
      if (redRun != (pagesSeen == 0 ? frame : 2 * frame)) return "frame of " + std::to_string(redRun) + " at row " + std::to_string(y);
      ++pagesSeen;
      inPage = true;
    }
    if (rowIs(y, framed(green))) {
      (line == 0 ? greenAbove : greenBelow)++;
      continue;
    }
    if (greenBelow > 0 || !rowIs(y, framed(qRgb(line & 0xFF, line >> 8, 0xA5))))
      return "line " + std::to_string(line) + " expected at row " + std::to_string(y);
    ++line;
  }
  if (redRun != frame) return "bottom frame of " + std::to_string(redRun);
  if (greenAbove != inset || greenBelow != inset) return "border rows " + std::to_string(greenAbove) + " and " + std::to_string(greenBelow);
  if (pieces != 0 && pagesSeen != pieces) return std::to_string(pagesSeen) + " pages";
  // The counter has moved past the last line found, so it is one more than that line's number.
  if (lastLine != -1 && line != lastLine + 1) return "up to line " + std::to_string(line - 1);
  return "";
}

bool AnyKeyDown(Display* display) {
  char keys[32];
  // The server reports one bit for each key code, 256 in 32 bytes, so a byte that is not zero
  // means a key is held. The scroll tests use it to see that every key press the capture sent was
  // released again.
  XQueryKeymap(display, keys);
  return std::any_of(std::begin(keys), std::end(keys), [](char k) { return k != 0; });
}

TEST_F(CaptureCommands, ScrollingWindowTakenPageByPageByBothRoutesAndPutBack) {
  ProgramSettings.ScrollBorderWidth = 5;
  // The lowest byte of the colour setting is red, so this is the pure red that the layout check
  // looks for.
  ProgramSettings.ScrollBorderColor = 0x0000FF;
  const QRect rect(300, 200, 240, 200);
  const int border = 3, lines = 700;
  test::FakeInput input(x_->display());
  struct Case {
    bool messages;
    const char* item;  // nullptr: the command itself, client area, one page
    bool client;
    int start;
    int pages;      // 0: as many as it takes
    // The cases cross both routes with whole window and client area, all pages and a fixed number.
    // With 700 lines and a view of 200, a view starting at 500 is already at the end: the capture
    // still has to go to the top first and come back afterwards.
    int lastLine;  // -1: wherever the pages end
  } const cases[] = {
      {false, "PopScrollBrute", false, 200, 0, lines - 1},
      {false, "PopScrollBruteClientTimesPscr3", true, 260, 3, -1},
      {false, "PopScrollBrute", false, 262, 0, lines - 1},  // between two wheel notches
      {false, nullptr, true, 0, 1, rect.height() - 1},
      {true, "PopScrollBruteClient", true, 500, 0, lines - 1},
      {true, "Pscr3", false, 200, 3, -1},
      {true, "Pscr3", false, 331, 3, -1},
      {true, nullptr, true, 99, 1, rect.height() - 1},
  };
  Main().Capture().ApplyCaptureSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.messages ? "messages " : "keys ") + (c.item ? c.item : "one page"));
    ScrollHelper helper(x_->display(), rect, lines, c.start, border);
    ASSERT_NE(helper.window(), 0u);
    // False sends keys, true sends scroll messages. The setting is changed between cases without
    // being applied again, so it has to be read when the capture starts.
    ProgramSettings.ScrollMode = c.messages;
    const int before = Main().HighestIndex;
    test::WhenPickReady([&](TPickForm&) { input.Click(rect.center()); });
    if (c.item)
      Item(c.item)->trigger();
    else
      Main().Capture().CaptureScrollCommand(c.client, 1);
    ASSERT_EQ(Main().HighestIndex, before + 1);
    // The frame of 5 is the border width set above. The expected number of pages is 0 where the
    // capture decides itself, and then the last line tells whether it went far enough.
    EXPECT_EQ(ScrollLayoutMismatch(Stored(Main().HighestIndex), rect.size(), border, c.client, 5, c.pages, c.lastLine),
              "");
    // The wheel turns the helper by 3 lines: the nearest view it lands on.
    EXPECT_LE(std::abs(helper.Position() - c.start), 1) << "put back where it was: " << helper.Position();
    EXPECT_FALSE(AnyKeyDown(x_->display()));
  }
  EXPECT_TRUE(Item("PopCatturaScroll")->isEnabled());
  EXPECT_TRUE(test::Component<QMenu>(Main(), "PopCattura")
                  ->actions()
                  .contains(test::Component<QMenu>(Main(), "PopCatturaScroll")->menuAction()))
      << "under Cattura too";
}

// The Qt window of another program (TextViewHelper.cpp): an address field with the focus
// above a text view or a command line; what it prints tells where its view is.
class TextViewHelper {
 public:
  TextViewHelper(const QRect& rect, bool typing, int lines, int top)
      : program_(RAVELO_TEXT_VIEW_HELPER,
                 {QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
                  QString::number(rect.height()), typing ? "typing" : "view", QString::number(lines),
                  QString::number(top)},
                 [this](const QString& line) { Take(line); }) {}
  void Drain() { program_.Drain(); }
  bool WaitFor(const std::function<bool()>& done) { return program_.WaitFor(done); }
  // Complete only when the window number, the page size and a first position have all been
  // printed; until then the expectations would be worked out from zeros.
  bool Ready() const { return window_ != 0 && page_ > 0 && !tops_.empty(); }
  int Top() const { return tops_.empty() ? -1 : tops_.back(); }
  // The first lines of the pages taken: from the top up to the furthest line reached.
  std::vector<int> PagesGone() const {
    // Positions before the first 1 are the way up to the top and are skipped. From there on the
    // run grows while the positions do and stops at the first that does not: 89, 60, 1, 21, 41, 38
    // gives 1, 21, 41. The result is empty when the view never reached its top.
    std::vector<int> run;
    for (int top : tops_) {
      if (run.empty() ? top != 1 : top <= run.back()) {
        if (run.empty()) continue;
        break;
      }
      run.push_back(top);
    }
    return run;
  }
  const std::vector<int>& Tops() const { return tops_; }
  int page() const { return page_; }
  int keys() const { return keys_; }
  const QStringList& fieldTexts() const { return fields_; }

 private:
  // Sorts the helper's output by its first word. A line that fits none of them is tried as the
  // window number, and only until one is known; text that is no number converts to 0 and leaves
  // the search open.
  void Take(const QString& line) {
    if (line.startsWith("top "))
      tops_.push_back(line.mid(4).toInt());
    else if (line.startsWith("page "))
      page_ = line.mid(5).toInt();
    else if (line == "key")
      ++keys_;
    else if (line.startsWith("field "))
      fields_ << line.mid(6);
    else if (window_ == 0)
      window_ = line.toULong();
  }

  unsigned long window_ = 0;
  int page_ = 0, keys_ = 0;
  std::vector<int> tops_;
  QStringList fields_;
  test::HelperProgram program_;  // last: it reads into the members above
};

using ScrollCapture = CaptureCommands;

TEST_F(ScrollCapture, TheClickedTextViewIsTakenPageByPageAndLeftAtItsMiddle) {
  const QRect rect(300, 150, 420, 360);
  const int lines = 200;
  test::FakeInput input(x_->display());
  ProgramSettings.ScrollMode = false;
  Main().Capture().ApplyCaptureSettings();
  for (const char* item : {"PopScrollBrute", "PopScrollBruteClient"}) {
    SCOPED_TRACE(item);
    TextViewHelper helper(rect, false, lines, 89);
    ASSERT_TRUE(helper.WaitFor([&] { return helper.Ready(); })) << "the text view did not come up";
    ASSERT_EQ(helper.Top(), 89);
    const int before = Main().HighestIndex;
    // The click falls into the text view, while the keyboard focus is in the address field above
    // it. The capture has to scroll what was clicked, and the field must stay empty.
    test::WhenPickReady([&](TPickForm&) { input.Click(rect.center()); });
    Item(item)->trigger();
    ASSERT_EQ(Main().HighestIndex, before + 1);
    helper.Drain();
    // The wheel turns the view by 3 lines: the nearest view it lands on.
    EXPECT_LE(std::abs(helper.Top() - 89), 1) << "left there: " << helper.Top();
    const std::vector<int> pages = helper.PagesGone();
    ASSERT_FALSE(pages.empty()) << "the view never went to its top: " << ::testing::PrintToString(helper.Tops());
    // Lines count from 1, so the last full page begins at lines - page + 1: with 200 lines and 20
    // to a page that is 181.
    EXPECT_EQ(pages.back(), lines - helper.page() + 1) << "to the last page";
    const QImage stored = Stored(Main().HighestIndex);
    EXPECT_EQ(stored.width(), rect.width());
    // Higher than two whole windows, 720 pixels, so at least part of a third view was joined on.
    EXPECT_GT(stored.height(), 2 * rect.height()) << "more than a view, its address field once";
    EXPECT_TRUE(helper.fieldTexts().isEmpty()) << "typed into the address field";
    EXPECT_FALSE(AnyKeyDown(x_->display()));
  }
}

TEST_F(ScrollCapture, ACommandLinePickedWithTheFocusElsewhereIsNotClickedOrTypedIntoItsOnePageStoredWithAWord) {
  const QRect rect(300, 150, 420, 300);
  test::FakeInput input(x_->display());
  ProgramSettings.ScrollMode = false;
  Main().Capture().ApplyCaptureSettings();
  TextViewHelper helper(rect, true, 0, 1);
  ASSERT_TRUE(helper.WaitFor([&] { return helper.Ready(); })) << "the command line did not come up";
  const int before = Main().HighestIndex;
  // The recorder is made after the helper is up and serves both captures below: the first must
  // leave it empty, the second adds exactly one box.
  test::BoxRecorder boxes;
  test::WhenPickReady([&](TPickForm&) { input.Click(rect.center()); });
  Item("PopScrollBrute")->trigger();
  EXPECT_EQ(Main().HighestIndex, before + 1) << "its one page stored";
  // A stored size equal to the window's shows that one page was kept, with no second one joined to
  // it.
  EXPECT_EQ(Stored(Main().HighestIndex).size(), rect.size());
  helper.Drain();
  EXPECT_EQ(helper.keys(), 0) << "Page Down keys the command line got";
  EXPECT_TRUE(helper.fieldTexts().isEmpty());
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(),
            "La finestra non è scorsa: catturata la sola pagina che mostra.");

  // A capture refused (no window where the user clicked) is told by its box and in place of the
  // note.
  XUnmapWindow(x_->display(), pattern_);
  XSync(x_->display(), False);
  const QPoint nowhere = screen_.bottomRight() - QPoint(2, 2);
  test::WhenPickReady([&](TPickForm&) { input.Click(nowhere); });
  Item("PopScrollBrute")->trigger();
  EXPECT_EQ(Main().HighestIndex, before + 1) << "nothing stored";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(), boxes.boxes[0].text);

  // The note tells of that capture only: the next one stored puts back what the line said.
  Main().Capture().CaptureArea = QRect(10, 10, 40, 30);
  Item("PopCatturaArea")->trigger();
  EXPECT_EQ(Main().HighestIndex, before + 2);
  EXPECT_EQ(test::Component<QLabel>(Main(), "StatusMessage")->text().toStdString(), "Nessuna mail inviata");
}

TEST(ScrollPages, StitchedWithFramesThatTouch) {
  TScrollPages taken;
  for (int i = 0; i < 3; ++i) {
    taken.pages.push_back(std::make_unique<TRawBMP>());
    taken.pages.back()->SetSize(4, 2);
    // Each page is filled with a value of its own, 10, 20 and 30, so that a single byte tells
    // which page a position belongs to.
    std::fill_n(taken.pages.back()->Bits(), taken.pages.back()->Size(), static_cast<std::uint8_t>(10 * (i + 1)));
    // Only the first page has a known move. Without one the later pages are joined whole, which
    // gives the height of three full pages expected below.
    taken.moves.push_back(i == 0 ? std::optional(0) : std::nullopt);
  }
  // A negative width counts as no frame, so -3 has to give the same picture as 0.
  for (const int width : {0, 2, -3}) {
    const auto stitched = StitchScrollPages(taken, width, 0x0000FF);
    const int b = std::max(width, 0);
    ASSERT_EQ(stitched->Width(), 4 + 2 * b);
    ASSERT_EQ(stitched->Height(), 3 * (2 + 2 * b));
    const auto at = [&](int x, int y) { return stitched->Bits() + y * stitched->RowInc() + 3 * x; };
    // First pixel of the third page inside its frame. With a width of 2 each framed page takes 6
    // rows, so this is row 6 * 2 + 2 = 14.
    EXPECT_EQ(at(b, (2 + 2 * b) * 2 + b)[0], 30) << width;
    if (b > 0) {
      EXPECT_EQ(at(0, 0)[2], 0xFF);
      EXPECT_EQ(at(b, b + 2)[2], 0xFF) << "below the first page";
      // With a width of 2 the page's own rows are 2 and 3, its lower frame is 4 and 5, and the
      // upper frame of the next is 6 and 7. Rows 4 and 7 are looked at, the two ends of that seam.
      EXPECT_EQ(at(b, b + 2 + 2 * b - 1)[2], 0xFF) << "above the second page";
    }
  }
  // Nothing taken gives no picture at all, so a caller has to expect a null pointer.
  EXPECT_EQ(StitchScrollPages(TScrollPages{}, 5, 0), nullptr);
}

TEST(ScrollPages, ViewsAgreeDespiteACaret) {
  TRawBMP a, b;
  a.SetSize(400, 300);
  b.SetSize(400, 300);
  EXPECT_TRUE(ViewsAgree(a, b));
  // Six bytes are two pixels, over 16 rows: 32 of the 120000 pixels differ, as a blinking caret
  // between two grabs would make them.
  for (int y = 10; y < 26; ++y) std::fill_n(b.Bits() + y * b.RowInc() + 3 * 50, 6, 0xFF);
  EXPECT_TRUE(ViewsAgree(a, b)) << "a caret two pixels wide";
  // Two full rows add 800 changed pixels, and that is more than the comparison forgives.
  for (int y = 0; y < 2; ++y) std::fill_n(b.Bits() + y * b.RowInc(), 3 * 400, 0xFF);
  EXPECT_FALSE(ViewsAgree(a, b));
  TRawBMP c;
  c.SetSize(400, 299);
  // One row less is enough to disagree, though all the rows they share might be equal.
  EXPECT_FALSE(ViewsAgree(a, c));
  EXPECT_EQ(MaxScrollPages(QSize(1920, 1080), 0), kMaxScrollPages);
  // The limit falls with the size of the window: an ordinary screen reaches the fixed maximum,
  // while one view of 16384 by 16384 already uses up what a picture may hold.
  EXPECT_EQ(MaxScrollPages(QSize(16384, 16384), 5), 1);
}

TEST_F(CaptureCommands, MagnifierLensAndColourKeysWhileItIsOpen) {
  test::FakeInput input(x_->display());
  // The shipped hot-spot picture, where a user's copy would be.
  fs::create_directories(UserDataDir() + "pics");
  fs::copy_file(RAVELO_SOURCE_DIR "/data/pics/Hotspot.bmp", UserDataDir() + "pics/Hotspot.bmp");
  test::BoxRecorder boxes;
  Item("MagnifierTrayItem")->trigger();
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_NE(FormMagnify, nullptr);
  // Moved to the lower right, away from the points read below, so that the lens does not show or
  // store its own window.
  FormMagnify->move(screen_.width() - 200, screen_.height() - 350);
  TCppMagnifier& lens = *FormMagnify->Magnifier();
  EXPECT_TRUE(lens.Active());
  EXPECT_EQ(FormMagnify->findChild<TFlatPanel*>("PnlTtlLente")->Caption(), QStringLiteral(" Lente - Ctrl+F4"));

  // The colour key: the record of the pixel under the cursor, on the clipboard and in the list.
  CapturedColors().clear();
  input.Move(QPoint(100, 200));
  // Refresh makes the lens take over the pointer's new position now, so the key that follows works
  // on a known point.
  lens.Refresh();
  Keys("ctrl+F5");
  ASSERT_TRUE(WaitForCondition([] { return !CapturedColors().empty(); }));
  const std::uint32_t pattern = test::PatternAt(100, 200);
  EXPECT_EQ(CapturedColors().back(), ColorRecord(pattern, QPoint(100, 200)));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), CapturedColors().back());

  // The lens key stores the screen under the lens.
  input.Move(QPoint(500, 400));
  lens.Refresh();
  const QRect taken = lens.LastLens();
  EXPECT_EQ(taken, LensRect(QPoint(500, 400), lens.size(), lens.Zoom(), screen_));
  Keys("ctrl+F4");
  ASSERT_TRUE(WaitForFile(Capture(0)));
  EXPECT_EQ(Mismatch(Stored(0), taken), "");

  // At a corner the lens stays on the screen.
  input.Move(screen_.bottomRight());
  lens.Refresh();
  // The lens is shifted back inside and not cut: its corner meets the screen's corner and its size
  // stays the same.
  EXPECT_EQ(lens.LastLens().bottomRight(), screen_.bottomRight());
  EXPECT_EQ(lens.LastLens().size(), taken.size());

  // The zoom menu: one item ticked.
  FormMagnify->PopupMenu()->findChild<QAction*>("PopZoom_4")->trigger();
  EXPECT_EQ(lens.Zoom(), 4);
  EXPECT_FALSE(FormMagnify->PopupMenu()->findChild<QAction*>("PopZoom_2")->isChecked());

  // Closed: the keys do nothing any more.
  FormMagnify->close();
  QApplication::processEvents();
  // Processing events does not carry out deferred deletions when no event loop is running, so they
  // are sent explicitly to have the closed form deleted here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FormMagnify, nullptr);
  KeysThenSettle("ctrl+F4 ctrl+F5");
  // One picture and one colour, the same as before the form was closed: neither key added
  // anything.
  EXPECT_EQ(Main().HighestIndex, 0);
  EXPECT_EQ(CapturedColors().size(), 1u);
}

TEST_F(CaptureCommands, MagnifierBelongsToTheWindowFromOpenToEnd) {
  test::BoxRecorder boxes;  // no hot-spot picture here
  // Runs what was posted so far: a queued call of the test's own comes after it.
  const auto settle = [this] {
    bool reached = false;
    QMetaObject::invokeMethod(&Main(), [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitForCondition([&reached] { return reached; }));
  };
  QAction* open = Item("MagnifierMenuItem");
  open->trigger();
  // The guarded pointer becomes null when the object is deleted, whereas FormMagnify has to be
  // cleared by the program. Checking both tells a freed form from a forgotten one.
  const QPointer<TFormMagnify> first = FormMagnify;
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());

  // Closed from its own menu: freed once the event loop runs, and the reference cleared.
  first->PopupMenu()->findChild<QAction*>("PopChiudi")->trigger();
  settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(FormMagnify, nullptr);

  // Closed and opened again before the loop ran: the window shown again stays.
  open->trigger();
  const QPointer<TFormMagnify> second = FormMagnify;
  ASSERT_FALSE(second.isNull());
  second->close();
  open->trigger();
  settle();
  // Closing has already asked for the form to be deleted. Opening it again before the loop runs
  // must take that back, so the same object is still alive and visible here.
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(FormMagnify, second.data());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->findChild<TFlatPanel*>("PnlTtlLente")->Caption(), QStringLiteral(" Lente - Ctrl+F4"));

  // The main window ends while the magnifier is open: the magnifier goes with it, before the
  // hot keys it borrows.
  window_.reset();
  FormRaveloMain = nullptr;
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(FormMagnify, nullptr);
}

TEST(CaptureAreaValues, NormalisedAndCutToTheScreen) {
  const QRect screen(0, 0, 1000, 800);
  // Right and bottom are exclusive, so 10 to 110 is 100 wide. Corners in the wrong order are
  // swapped, and the part off the screen is cut: -50 to 30 becomes 0 to 30. Nothing left, or no
  // width, gives no area. The last case spans more than an int can hold, so the values have to be
  // cut or widened before a width is taken.
  struct Case {
    int left, top, right, bottom;
    std::optional<QRect> expected;
  } const cases[] = {
      {kNoCaptureArea, 0, 100, 100, std::nullopt},
      {10, 20, 110, 70, QRect(10, 20, 100, 50)},
      {110, 70, 10, 20, QRect(10, 20, 100, 50)},
      {-50, 700, 30, 900, QRect(0, 700, 30, 100)},
      {1000, 0, 1200, 100, std::nullopt},
      {-99998, -5, -10, 100, std::nullopt},
      {40, 40, 40, 90, std::nullopt},
      {-2147483647, -2147483647, 2147483647, 2147483647, screen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptureAreaFromValues(c.left, c.top, c.right, c.bottom, screen), c.expected)
        << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  // The way back gives the exclusive corners again, 110 and 70, where QRect's own right() and
  // bottom() would say 109 and 69.
  EXPECT_EQ(CaptureAreaValues(QRect(10, 20, 100, 50)), (std::array<int, 4>{10, 20, 110, 70}));
}

TEST_F(CaptureCommands, FixedAreaDefinedKeptAcrossARestartShownAndCaptured) {
  ProgramSettings.KeyCatturaArea = "Ctrl+F7";
  test::FakeInput input(x_->display());
  test::BoxRecorder boxes;
  Item("PopMostraArea")->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u) << "no area yet";
  const QRect area(250, 220, 150, 80);
  test::WhenPickReady([&](TPickForm&) { input.Drag(QPoint(400, 300), QPoint(250, 220)); });
  Item("PopDefinisciArea")->trigger();
  EXPECT_EQ(Main().Capture().CaptureArea, area);
  // Reads from the user configuration and not from the window, since that is what has to survive
  // the restart further down. A missing value reads as 0.
  const auto stored = [](const char* key) { return UserConfig()->ReadInteger("Persistenza", key, 0); };
  EXPECT_EQ(stored("AreaCatturaLeft"), 250);
  // The bottom is stored as the exclusive edge: 220 + 80 = 300.
  EXPECT_EQ(stored("AreaCatturaBottom"), 300);

  // A click without a drag and a cancel keep the area.
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(60, 60)); });
  Item("PopDefinisciArea")->trigger();
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  Item("PopDefinisciArea")->trigger();
  EXPECT_EQ(Main().Capture().CaptureArea, area);
  EXPECT_EQ(stored("AreaCatturaRight"), 400);

  // The window is destroyed and the next Main() makes a new one, which has only the configuration
  // to take the area from.
  window_.reset();
  EXPECT_EQ(Main().Capture().CaptureArea, area) << "after a restart";
  // The area stays on display until it is clicked away, so the click is registered before the
  // command that shows it.
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(10, 10)); });
  Item("PopMostraArea")->trigger();
  Item("PopCatturaArea")->trigger();
  EXPECT_EQ(Mismatch(Stored(0), area), "");
  EXPECT_EQ(Item("PopCatturaAreaTray")->text(), QStringLiteral("Cattura area (Ctrl+F7)"));
  Keys("ctrl+F7");
  ASSERT_TRUE(WaitForFile(Capture(1)));
  EXPECT_EQ(Mismatch(Stored(1), area), "");
  Main().CaptureAllowed = false;
  Item("PopCatturaAreaTray")->trigger();
  EXPECT_EQ(Main().HighestIndex, 1);
  // One box came from showing an area that did not exist, the other from the click without a drag.
  // The cancel and the refused capture add none.
  EXPECT_EQ(boxes.boxes.size(), 2u) << "the empty definition was refused with a message";

  // An area stored wholly off the screen is no area.
  UserConfig()->WriteInteger("Persistenza", "AreaCatturaLeft", -5000);
  UserConfig()->WriteInteger("Persistenza", "AreaCatturaRight", -4000);
  window_.reset();
  EXPECT_EQ(Main().Capture().CaptureArea, std::nullopt);
}

// Every stored row of the catalog has its file, and every capture file its row.
void ExpectRowsMatchFiles(int expected) {
  // Takes the saved catalog and the folder and counts each on its own, then finds each index from
  // 0 to expected - 1. Equal counts together with that rule out a row without a file, a file
  // without a row and a gap in the numbering.
  auto rows = CreateScreensTable();
  auto format = CreateCatalogFormat();
  rows->LoadFromFileViaFormat(ScreensDatPath(), format.get());
  EXPECT_EQ(rows->RecordCount(), expected);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(ScreensFolder()))
    files += entry.path().filename().string().rfind("Capture_", 0) == 0;
  EXPECT_EQ(files, expected);
  for (int n = 0; n < expected; ++n) {
    ASSERT_TRUE(rows->Locate("ImgIndex", TVariant(n), 0)) << n;
    EXPECT_TRUE(fs::is_regular_file(CatalogStore(*rows).Path())) << n;
  }
}

TEST_F(CaptureCommands, TimedSeriesFromTheButtonTakesItsShotsAnIntervalApartThumbnailsAtTheStop) {
  ProgramSettings.DelayCattura = 120;
  // The dialog opens when the button below is clicked and holds up that click until it is
  // confirmed, so its handler is in place beforehand.
  test::WhenModal([](QWidget* form) {
    test::Child<QCheckBox>(form, "ChkTemporizzato")->setChecked(true);
    test::Child<QSpinBox>(form, "EditTempoTemporizzato")->setValue(500);
    test::Child<QAbstractButton>(form, "BtnConferma")->click();
  });
  test::Component<QToolButton>(Main(), "BtnIniziaCattura")->click();
  ASSERT_TRUE(test::Component<QToolButton>(Main(), "BtnIniziaCattura")->isChecked());
  // The series itself sets the pace, so the delay before each grab is dropped while it runs. The
  // stop has to bring back the 120 set above.
  EXPECT_EQ(Main().Capture().ScreenCapture->Delay, 0);
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitForCondition([&] { return Main().HighestIndex >= 2; }));
  // Index 2 is the third shot, so three intervals of 500 ms have gone by. The 100 ms taken off
  // leave room for timer inaccuracy.
  EXPECT_GE(clock.elapsed(), 3 * 500 - 100);  // the first shot comes one interval after the start
  EXPECT_FALSE(fs::exists(ThumbnailFileName(0)));
  Item("PopStopCattura")->trigger();
  EXPECT_FALSE(test::Component<QToolButton>(Main(), "BtnIniziaCattura")->isChecked());
  EXPECT_EQ(Main().Capture().ScreenCapture->Delay, 120);
  // Counted right after the stop and compared again once the queue has settled: a shot still
  // waiting at the stop must not be stored later.
  const int taken = Main().HighestIndex + 1;
  for (int n = 0; n < taken; ++n) EXPECT_TRUE(fs::exists(ThumbnailFileName(n))) << n;
  EXPECT_FALSE(Main().Capture().Series->Timer.isActive());
  SettleSeries();
  EXPECT_EQ(Main().HighestIndex + 1, taken);
  ExpectRowsMatchFiles(taken);
}

TEST_F(CaptureCommands, MouseAndKeySeriesFollowTheChosenEventsAndTheFilter) {
  TImpostazioniCattura& settings = Main().Capture().GetCaptureSettings();
  settings.Mouse = true;
  // The lists end at -1. With these two mouse events chosen, the steps below expect a shot from a
  // double click and from each wheel step, but none from a single click.
  settings.MouseEvents = {515, 522, -1};
  settings.Keyboard = true;
  settings.KeyEvents = {256, -1};
  // The filter looks at the letter and not at its case, so shift with b still counts, while c,
  // shift with 2 and Return are left out.
  settings.Characters = "ab1";
  Main().Capture().StartTriggeredCapture(true);
  int expected = 0;
  struct Step {
    const char* xdotool;
    int shots;
  };
  for (const Step& step : {Step{"mousemove 200 200 click 1", 0}, Step{"click --repeat 2 --delay 60 1", 1},
                           Step{"click 4", 1}, Step{"click 5", 1}, Step{"key a", 1}, Step{"key shift+b", 1},
                           Step{"key 1", 1}, Step{"key c shift+2 Return", 0},
                           // Held for a second, long enough for the server to repeat it.
                           Step{"keydown a sleep 1 keyup a", 1}}) {
    SCOPED_TRACE(step.xdotool);
    // A "1" typed last is a shot of its own that ends the step: the hook reads in order and
    // every trigger takes its index at once, so the step's own shots are those before it.
    ASSERT_EQ(std::system((std::string("xdotool ") + step.xdotool + " key 1").c_str()), 0);
    // Each step adds its own shots and the closing "1". After the first step that makes 1, after
    // the second 1 + 2 = 3, so the file waited for is Capture_2.
    expected += step.shots + 1;
    ASSERT_TRUE(WaitForFile(Capture(expected - 1))) << "the step's end was never captured";
    SettleSeries();
    EXPECT_EQ(Main().HighestIndex + 1, expected);
  }
  Main().Capture().StopTriggeredCapture(true);
  // Stopped, the hooks are gone: nothing can come.
  ASSERT_EQ(std::system("xdotool click 1 click 1 key a"), 0);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(Main().HighestIndex + 1, expected);

  // A second series in the same run, with other triggers.
  settings.Mouse = false;
  settings.KeyEvents = {257, -1};
  // An empty filter lets every key through, and with the other key event it is the release that
  // triggers.
  settings.Characters = "";
  Main().Capture().StartTriggeredCapture(true);
  // The click is no trigger now; each release of x is, the second one ending the step.
  ASSERT_EQ(std::system("xdotool click 1 key x key x"), 0);
  // Two releases take the indices expected and expected + 1, so the second file means both
  // triggers were seen.
  ASSERT_TRUE(WaitForFile(Capture(expected + 1))) << "the second release was never captured";
  SettleSeries();
  Main().Capture().StopTriggeredCapture(true);
  EXPECT_EQ(Main().HighestIndex + 1, expected + 2);
  ExpectRowsMatchFiles(expected + 2);
}

TEST_F(CaptureCommands, EveryTriggerOfABurstGivesItsShotWithConsecutiveIndices) {
  struct Case {
    const char* xdotool;
    bool mouse;
  };
  int stored = 0;
  // One burst from the wheel and one from the keyboard, each of five triggers only milliseconds
  // apart and so faster than shots can be stored. Each trigger needs its own place in the queue.
  for (const Case& c : {Case{"click --repeat 5 --delay 1 5", true}, Case{"type --delay 5 aaaaa", false}}) {
    SCOPED_TRACE(c.xdotool);
    TImpostazioniCattura& settings = Main().Capture().GetCaptureSettings();
    settings.Mouse = c.mouse;
    settings.MouseEvents = {522, -1};
    settings.Keyboard = !c.mouse;
    settings.KeyEvents = {256, -1};
    // The pointer is moved before the series starts, so that this movement is no part of the
    // burst.
    ASSERT_EQ(std::system("xdotool mousemove 300 300"), 0);
    Main().Capture().StartTriggeredCapture(true);
    ASSERT_EQ(std::system((std::string("xdotool ") + c.xdotool).c_str()), 0);
    // The indices run on from one case to the next: 0 to 4 for the wheel, then 5 to 9 for the
    // keys.
    EXPECT_TRUE(test::PumpUntil([&] { return fs::exists(Capture(stored + 4)); }))
        << "the fifth shot was not stored";
    Main().Capture().StopTriggeredCapture(true);
    stored += 5;
    EXPECT_EQ(Main().HighestIndex + 1, stored);
    ExpectRowsMatchFiles(stored);
  }
}

TEST_F(CaptureCommands, StoppingDropsTheWaitingShotAndAnUnwritableShotLeavesNoRow) {
  Main().Capture().GetCaptureSettings().Timed = false;
  Main().Capture().StartTriggeredCapture(true);
  // The event loop does not run between these calls and the stop, so the shots are still waiting
  // when the series ends and have to be dropped without using an index.
  for (int i = 0; i < 30; ++i) Main().Capture().TriggerCapture();
  Main().Capture().StopTriggeredCapture(true);
  SettleSeries();
  EXPECT_EQ(Main().HighestIndex, -1);

  // The files' places are taken by folders: the shots are reported once and leave nothing.
  fs::create_directories(Capture(0));
  fs::create_directories(Capture(1));
  test::BoxRecorder boxes;
  Main().Capture().StartTriggeredCapture(true);
  for (int shot = 0; shot < 2; ++shot) {
    Main().Capture().TriggerCapture();
    SettleSeries();
  }
  Main().Capture().StopTriggeredCapture(true);
  // Two shots failed in this series, yet only the first is told, so a long series on a full or
  // lost folder does not open a box for every shot.
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(Main().HighestIndex, -1);
  auto rows = SavedRows();
  EXPECT_EQ(rows->RecordCount(), 0);
  fs::remove(Capture(0));
  fs::remove(Capture(1));
  // With the places free again a new series starts at index 0: the failed shots have left neither
  // a row nor a used number.
  Main().Capture().StartTriggeredCapture(true);
  Main().Capture().TriggerCapture();
  SettleSeries();
  Main().Capture().StopTriggeredCapture(true);
  ExpectRowsMatchFiles(1);
}

// A stop that comes while a shot is being taken (here between its grab and its store) ends once
// the shot is stored: the shot has its row, its file, its thumbnail and its place in the strip,
// and the shot waiting behind it is dropped.
TEST_F(CaptureCommands, StopInTheMiddleOfAShotEndsOnceTheShotIsStored) {
  Main().Capture().GetCaptureSettings().Timed = false;
  // The series is started without its dialog, so the button is put by hand into the state a real
  // start leaves it in; the stop has to release it.
  test::Component<QToolButton>(Main(), "BtnIniziaCattura")->setChecked(true);
  Main().Capture().StartTriggeredCapture(true);
  bool stopped = false;
  Main().Capture().ScreenCapture->OnCapture = [&](TScreenGrabber&) {
    // The handler runs for every shot, but the stop may be given only once, during the first. The
    // exchange sets the flag and returns its former value in one step.
    if (std::exchange(stopped, true)) return;
    Main().Capture().PopStopCatturaClick();
    EXPECT_FALSE(fs::exists(ThumbnailFileName(0))) << "the stop made the thumbnails before the shot was stored";
  };
  Main().Capture().TriggerCapture();
  // This second trigger waits behind the first and is there to be dropped: only one row and one
  // file may exist in the end.
  Main().Capture().TriggerCapture();
  SettleSeries();
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(test::Component<QToolButton>(Main(), "BtnIniziaCattura")->isChecked());
  ExpectRowsMatchFiles(1);
  EXPECT_TRUE(fs::exists(ThumbnailFileName(0))) << "the shot stored after the stop has no thumbnail";
  EXPECT_EQ(Main().HighestIndex, 0);
  const auto& strip = Main().CatalogView().StripEntries;
  // The strip is checked in memory as well, because the stop came before the shot was stored and
  // could have refreshed the strip too early.
  ASSERT_EQ(strip.size(), 1u) << "the strip does not show the shot";
  EXPECT_EQ(strip.front()->ImgIndex, 0);
  EXPECT_FALSE(strip.front()->Thumbnail.isNull());
}

// A shot that falls while one of the program's menus is open waits until the menu closes
// instead of closing it.
TEST_F(CaptureCommands, SeriesShotsWaitForAnOpenMenuInsteadOfClosingIt) {
  Main().Capture().GetCaptureSettings().Timed = false;
  Main().Capture().StartTriggeredCapture(true);
  QMenu* menu = test::Component<QMenu>(Main(), "TrayMenu");
  menu->popup(screen_.center());
  // The wait ends when Qt counts the menu as its active popup, since an open popup of the program
  // is what holds the shots back.
  ASSERT_TRUE(test::PumpUntil([&] { return menu->isVisible() && QApplication::activePopupWidget() == menu; }))
      << "the menu did not show";
  Main().Capture().TriggerCapture();
  Main().Capture().TriggerCapture();
  // Once a call queued after the triggers has run, the queue has had its turn.
  bool turned = false;
  QMetaObject::invokeMethod(&Main(), [&] { turned = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(test::PumpUntil([&] { return turned; }));
  EXPECT_TRUE(menu->isVisible()) << "a shot closed the menu";
  // Both triggers were accepted and are kept in the queue; none was dropped, merged or written to
  // disk.
  EXPECT_EQ(Main().Capture().Series->Shots.Waiting(), 2u);
  EXPECT_FALSE(fs::exists(Capture(0)));
  menu->hide();
  SettleSeries();
  for (int n = 0; n < 2; ++n) EXPECT_TRUE(fs::exists(Capture(n))) << n;
  Main().Capture().StopTriggeredCapture(true);
  ExpectRowsMatchFiles(2);
}

TEST_F(CaptureCommands, ScheduledRunWaitsForAJobAndEndsOnlyItsOwnSeries) {
  FixedClock clock(EncodeDate(2026, 3, 2) + EncodeTime(8, 0, 0, 0));  // a Monday
  // The clock is replaced, and the schedule below written, before Main() is first called, so the
  // scheduler never sees the real time.
  SetClock(&clock);
  TSchedule schedule;
  schedule.NumScreens = 2;
  schedule.Interval = 500;
  schedule.StartCaptureTime = EncodeTime(9, 0, 0, 0);
  // Index 1 stands for Monday, the weekday of the date the clock is set to.
  schedule.Days[1] = true;
  ASSERT_TRUE(WriteSchedule(SchedulerFile(), schedule));
  TSchedulatore& scheduler = *Main().Capture().Scheduler;
  EXPECT_TRUE(scheduler.Armed());
  EXPECT_TRUE(test::Component<TFlatPanel>(Main(), "PnlScheds")->isVisibleTo(&Main()));
  EXPECT_EQ(test::Component<QLabel>(Main(), "LblSched")->text().toStdString(),
            RegionalTimeText(schedule.StartCaptureTime) + " - 2");

  // An interactive series runs beside the scheduled one.
  Main().Capture().GetCaptureSettings().Timed = false;
  test::Component<QToolButton>(Main(), "BtnIniziaCattura")->setChecked(true);
  Main().Capture().StartTriggeredCapture(true);
  clock.Set(EncodeDate(2026, 3, 2) + EncodeTime(9, 0, 0, 0));
  // The ticks are given by hand because the replaced clock moves only when told to. The alarm at
  // nine o'clock starts the run.
  scheduler.AlarmTick();
  ASSERT_TRUE(scheduler.RunRunning());
  Main().CaptureAllowed = false;  // a job holds the catalog
  // A tick that falls while captures are not allowed is not counted: the run still takes its two
  // shots in the loop below.
  scheduler.TimerTick();
  SettleSeries();
  EXPECT_EQ(Main().HighestIndex, -1);
  Main().CaptureAllowed = true;
  for (int tick = 0; tick < 2; ++tick) {
    scheduler.TimerTick();
    ASSERT_TRUE(WaitForFile(Capture(tick)));
    SettleSeries();
  }
  // Both shots are taken, so this further tick finds nothing left to do and ends the run, which is
  // when the thumbnails are made.
  scheduler.TimerTick();
  EXPECT_FALSE(scheduler.RunRunning());
  EXPECT_TRUE(fs::exists(ThumbnailFileName(1)));
  // The interactive series still runs.
  Main().Capture().TriggerCapture();
  EXPECT_TRUE(WaitForFile(Capture(2)));
  Main().Capture().StopTriggeredCapture(true);
  ExpectRowsMatchFiles(3);
  // The clock is a local object, so the program's reference to it has to be dropped before the
  // test returns.
  SetClock(nullptr);
}

// The shots of a scheduled run that an open menu holds are taken once it closes, after the run's
// end too, each dated when it was triggered.
TEST_F(CaptureCommands, ScheduledShotsHeldByAMenuAreTakenAfterTheRunWithTheirTriggerTimes) {
  const TDateTime start = EncodeDate(2026, 3, 2) + EncodeTime(9, 0, 0, 0);  // a Monday
  // Set an hour before the start, so that the schedule is read and armed without being due.
  FixedClock clock(start - EncodeTime(1, 0, 0, 0));
  SetClock(&clock);
  TSchedule schedule;
  schedule.NumScreens = 3;
  schedule.Interval = 1000;
  schedule.StartCaptureTime = EncodeTime(9, 0, 0, 0);
  schedule.Days[1] = true;
  ASSERT_TRUE(WriteSchedule(SchedulerFile(), schedule));
  ProgramSettings.DelayCattura = 120;
  TSchedulatore& scheduler = *Main().Capture().Scheduler;
  QMenu* menu = test::Component<QMenu>(Main(), "TrayMenu");
  menu->popup(screen_.center());
  ASSERT_TRUE(test::PumpUntil([&] { return QApplication::activePopupWidget() == menu; })) << "the menu did not show";
  // The run's own timer gets no turn: the test ticks it.
  clock.Set(start);
  scheduler.AlarmTick();
  ASSERT_TRUE(scheduler.RunRunning());
  std::vector<TDateTime> ticks;
  // Ticks 1 to 3 trigger a shot each, at 9:00:01, 9:00:02 and 9:00:03; the fourth ends the run.
  // All happen while the menu holds the queue, so nothing has been grabbed yet.
  for (int tick = 1; tick <= 4; ++tick) {
    clock.Set(start + tick * EncodeTime(0, 0, 1, 0));
    if (tick <= 3) ticks.push_back(clock.Now());
    scheduler.TimerTick();
  }
  ASSERT_FALSE(scheduler.RunRunning()) << "the run did not end";
  EXPECT_EQ(Main().Capture().Series->Shots.Waiting(), 3u) << "the menu did not hold the shots";
  // The clock moves on to 9:00:09 before the menu closes. A shot dated by the moment it is really
  // taken would show that time and fail below.
  clock.Set(start + EncodeTime(0, 0, 9, 0));
  menu->hide();
  SettleSeries();
  ExpectRowsMatchFiles(3);
  auto rows = SavedRows();
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(CatalogStore(*rows).Locate(n)) << n;
    EXPECT_DOUBLE_EQ(CatalogStore(*rows).Date(), ticks[n]) << "shot " << n << " is not dated by its trigger";
  }
  // The run ended while its shots were still waiting, so thumbnails and delay can be settled only
  // after the last of them has been stored.
  EXPECT_TRUE(test::PumpUntil([] { return fs::exists(ThumbnailFileName(2)); })) << "the run's end made no thumbnails";
  EXPECT_EQ(Main().Capture().ScreenCapture->Delay, 120) << "the delay did not come back after the held shots";
  SetClock(nullptr);
}

TEST_F(CaptureCommands, DamagedScheduleIsReportedAndKept) {
  fs::create_directories(fs::path(SchedulerFile()).parent_path());
  // The file is damaged before the window is made, because the schedule is read at that time. A
  // count that is no number makes it invalid as a whole.
  std::ofstream(SchedulerFile()) << "[Settings]\r\nNumScreens=x\r\n";
  test::BoxRecorder boxes;
  Main();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(SchedulerFile()), std::string::npos);
  EXPECT_FALSE(Main().Capture().Scheduler->Armed());
  EXPECT_FALSE(test::Component<TFlatPanel>(Main(), "PnlScheds")->isVisibleTo(&Main()));
  std::stringstream text;
  text << std::ifstream(SchedulerFile()).rdbuf();
  // The text has to be the same byte for byte: the user may still want to repair the file, so it
  // is not replaced by a default schedule.
  EXPECT_EQ(text.str(), "[Settings]\r\nNumScreens=x\r\n");
}

TEST_F(CaptureCommands, SeriesHotKeyStartsThroughTheDialogAndStopsButNotWhileCapturesWait) {
  ProgramSettings.KeyCatturaEventi = "Ctrl+F7";
  Main();
  // The hot key opens the dialog from within the event loop, so the answer has to be ready before
  // the key is sent.
  test::WhenModal([](QWidget* form) {
    test::Child<QCheckBox>(form, "ChkTemporizzato")->setChecked(true);
    test::Child<QAbstractButton>(form, "BtnConferma")->click();
  });
  Keys("ctrl+F7");
  ASSERT_TRUE(WaitForCondition([&] { return test::Component<QToolButton>(Main(), "BtnIniziaCattura")->isChecked(); }));
  Main().CaptureAllowed = false;
  // Nothing is expected to happen here, and nothing gives no sign to wait for; the marker key
  // shows that the press before it has been handled.
  KeysThenSettle("ctrl+F7");
  EXPECT_TRUE(test::Component<QToolButton>(Main(), "BtnIniziaCattura")->isChecked());
  Main().CaptureAllowed = true;
  // The same key stops the series without a dialog once captures are allowed again.
  Keys("ctrl+F7");
  EXPECT_TRUE(WaitForCondition([&] { return !test::Component<QToolButton>(Main(), "BtnIniziaCattura")->isChecked(); }));
  EXPECT_EQ(Item("PopCatturaEventi")->text().toStdString(), "Cattura eventi (Ctrl+F7)");
}

}  // namespace
}  // namespace ravelo
