// The program as a user runs it, sitting in a notification area (tray_host) on an X server of the
// test's own, with and without a window manager, on the default setting that hides the window in
// the notification area while a capture series runs (OnlyTray).
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalog/Datamodule.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

enum class WindowManager { kNone, kOpenbox };

std::string Name(const ::testing::TestParamInfo<WindowManager>& info) {
  return info.param == WindowManager::kNone ? "NoWindowManager" : "Openbox";
}

// The screen of the test's own server, and where the notification area docks the icon.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kTrayX = kScreenWidth - 100, kTrayY = kScreenHeight - 30;
constexpr int kIconCentre = 11;

const char* const kMainWindow = "^Ravelo 1\\.5\\.8$";
const char* const kSeriesDialog = "^Imposta Eventi Acquisizione$";
const char* const kThumbnailJob = "^Generazione anteprime$";
const char* const kSetAsideBox = " - File messi da parte$";

// Points of the series dialog, in its own coordinates: the boxes of the timed series, of the
// mouse series and its wheel, of the key series and its key presses; "Avvia".
const char* const kTimedBox = "41 86";
const char* const kMouseBox = "41 155";
const char* const kWheelBox = "49 287";
const char* const kKeysBox = "41 364";
const char* const kKeyDownBox = "49 398";
const char* const kStartButton = "250 545";

// What a series left in the capture folder.
struct Catalog {
  int files = 0, rows = 0, thumbnails = 0;
  bool operator==(const Catalog&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Catalog& c) {
  return out << c.files << " files, " << c.rows << " rows, " << c.thumbnails << " thumbnails";
}

// The window ids a listing of xprop names, in its order (bottom first for the stacking).
std::vector<unsigned long> WindowIds(const std::string& listing) {
  std::vector<unsigned long> ids;
  for (std::size_t at = listing.find("0x"); at != std::string::npos; at = listing.find("0x", at + 2))
    ids.push_back(std::stoul(listing.substr(at), nullptr, 16));
  return ids;
}

// Points of the progress window, in its own coordinates: its buttons.
const char* const kAnnullaButton = "50 114";
const char* const kMinimizzaButton = "139 114";

class TrayProgram : public ::testing::TestWithParam<WindowManager> {
 protected:
  void SetUp() override {
    StartServer();
    if (HasFatalFailure()) return;
    if (GetParam() == WindowManager::kOpenbox) StartWindowManager();
    if (HasFatalFailure()) return;
    StartTray();
    if (HasFatalFailure()) return;
    home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
                "[Interfaccia]\r\nCheckVersion=False\r\nOnlyTray=True\r\nDimAnteprime=64\r\n"
                "[GestioneCattura]\r\nKeyCatturaEventi=Ctrl+F7\r\n");
    fs::create_directories(home_.Path() + "run");
    fs::permissions(home_.Path() + "run", fs::perms::owner_all);
    StartProgram();
  }

  void TearDown() override {
    for (QProcess* process : {&program_, &tray_, &windowManager_, &server_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished(test::kWaitMs);
    }
  }

  void StartServer() {
    QStringList arguments = {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                             QString("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight)};
    // A display of the caller's choice (":<n>") on a machine that shares its display numbers.
    if (const char* display = std::getenv("RAVELO_TEST_XVFB_DISPLAY")) arguments.prepend(display);
    server_.start("Xvfb", arguments);
    ASSERT_TRUE(server_.waitForReadyRead(test::kWaitMs)) << "Xvfb named no display";
    display_ = ":" + server_.readAllStandardOutput().trimmed().toStdString();
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", QString::fromStdString(display_));
    // The X11 notification area, not one on a session bus.
    environment_.remove("DBUS_SESSION_BUS_ADDRESS");
    environment_.remove("QT_QPA_PLATFORM");
  }

  void StartWindowManager() {
    // Its usual settings but one desktop: the wheel on the bare desktop would move to another.
    std::ifstream shipped("/etc/xdg/openbox/rc.xml");
    std::string settings((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    const std::size_t desktops = settings.find("<number>4</number>");
    ASSERT_NE(desktops, std::string::npos) << "openbox's settings name no number of desktops";
    settings.replace(desktops, 17, "<number>1</number>");
    const std::string file = home_.Write("openbox.xml", settings);
    windowManager_.setProcessEnvironment(environment_);
    windowManager_.start("openbox", {"--sm-disable", "--config-file", QString::fromStdString(file)});
    ASSERT_TRUE(windowManager_.waitForStarted(test::kWaitMs)) << "openbox did not start";
    ASSERT_TRUE(test::WaitUntil([&] { return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find('#') != std::string::npos; }))
        << "openbox did not take the screen";
  }

  void StartTray() {
    tray_.setProcessEnvironment(environment_);
    tray_.start(QString(RAVELO_TRAY_HOST), {QString::number(kTrayX), QString::number(kTrayY)});
    ASSERT_TRUE(tray_.waitForStarted(test::kWaitMs)) << "the notification area did not start";
  }

  void StartProgram() {
    QProcessEnvironment environment = environment_;
    environment.insert("HOME", QString::fromStdString(home_.Path()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home_.Path() + "run"));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home_.Path() + "data"));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.Path() + "config"));
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(RAVELO_BIN_DIR);
    program_.start(QString(RAVELO_BIN_DIR) + "/Ravelo", {});
    ASSERT_TRUE(program_.waitForStarted(test::kWaitMs)) << "the program did not start";
    ASSERT_TRUE(WaitForWindow(kMainWindow)) << "the main window never showed";
    ASSERT_TRUE(tray_.waitForReadyRead(test::kWaitMs)) << "the icon never docked in the notification area";
    // The icon is the program's one shown window without a title.
    ASSERT_TRUE(test::WaitUntil([&] { return !(trayIcon_ = ShownWindows("^$")).empty(); }))
        << "the icon never showed";
  }

  // What a command printed, run on the test's server.
  std::string Output(const std::string& command) const {
    std::string text;
    if (FILE* pipe = ::popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
      ::pclose(pipe);
    }
    return text;
  }

  void Xdotool(const std::string& arguments) const {
    ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str()), 0) << arguments;
  }

  // A window (or "root") as it is on the screen now.
  QImage Picture(const std::string& window) const {
    const std::string file = home_.Path() + "window.png";
    std::system(("DISPLAY=" + display_ + " import -window " + window + " " + file + " 2>/dev/null").c_str());
    return QImage(QString::fromStdString(file));
  }
  bool Running() { return program_.state() != QProcess::NotRunning && !program_.waitForFinished(0); }

  // The program's shown windows whose title matches the pattern, one id a line.
  std::string ShownWindows(const std::string& title) const {
    return Output("xdotool search --all --onlyvisible --pid " + std::to_string(program_.processId()) + " --name '" +
                  title + "'");
  }
  bool WaitForWindow(const std::string& title) {
    return test::WaitUntil([&] { return !ShownWindows(title).empty() || !Running(); }) && Running();
  }
  bool WaitForNoWindow(const std::string& title) {
    return test::WaitUntil([&] { return ShownWindows(title).empty() || !Running(); }) && Running();
  }

  std::string CaptureFolder() const { return home_.Path() + "data/Ravelo/Screenshots/"; }

  std::set<std::string> CaptureFiles() const {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(CaptureFolder(), error))
      if (entry.path().filename().string().rfind("Capture_", 0) == 0) names.insert(entry.path().filename().string());
    return names;
  }

  Catalog Read() const {
    Catalog c;
    std::error_code error;
    c.files = static_cast<int>(CaptureFiles().size());
    for (const auto& entry : fs::directory_iterator(CaptureFolder() + "Thumbs", error))
      c.thumbnails += entry.path().extension() == ".tmb";
    if (fs::exists(CaptureFolder() + "Screens.dat")) {
      auto table = CreateScreensTable();
      auto format = CreateCatalogFormat();
      try {
        table->LoadFromFileViaFormat(CaptureFolder() + "Screens.dat", format.get());
        c.rows = table->RecordCount();
      } catch (const std::exception&) {
        c.rows = -1;
      }
    }
    return c;
  }

  // The "already running" box of a second start, now; empty when none shows.
  std::string SecondStartsBox(const QProcess& second) const {
    const std::string ids = Output("xdotool search --onlyvisible --pid " + std::to_string(second.processId()) +
                                   " --name '^Ravelo - Errore$'");
    return ids.substr(0, ids.find('\n'));
  }

  // Starts the program a second time, as the user would beside the running one; its box, once
  // it shows, else empty.
  std::string StartSecond(QProcess& second) const {
    second.setProcessEnvironment(program_.processEnvironment());
    second.setWorkingDirectory(RAVELO_BIN_DIR);
    second.start(QString(RAVELO_BIN_DIR) + "/Ravelo", {});
    std::string box;
    if (second.waitForStarted(test::kWaitMs)) test::WaitUntil([&] { return !(box = SecondStartsBox(second)).empty(); });
    return box;
  }

  // The first shown window whose title matches, once one shows within ms; else empty.
  std::string Window(const std::string& title, int ms = test::kWaitMs) {
    std::string ids;
    test::WaitUntil([&] { return !(ids = ShownWindows(title)).empty() || !Running(); }, ms);
    return ids.substr(0, ids.find('\n'));
  }

  // The series dialog, opened by the series hot key; empty when it never showed.
  std::string OpenSeriesDialog() {
    // The hot key is not taken while a shot is being stored, as the one a stop waits for may still
    // be: it is pressed again until the dialog shows. Once it shows, a press is not taken either.
    std::string dialog;
    test::WaitUntil([&] {
      Xdotool("key ctrl+F7");
      return !(dialog = Window(kSeriesDialog, 5000)).empty() || !Running();
    });
    return dialog;
  }

  // Ticks the boxes at the points of the dialog given, then presses "Avvia".
  void TickAndStart(const std::string& dialog, const std::string& ticks) {
    // Each point is "x y", maybe followed by more to do there.
    std::string clicks;
    for (std::size_t at = 0; at < ticks.size();) {
      const std::size_t end = std::min(ticks.find(';', at), ticks.size());
      const std::string point = ticks.substr(at, end - at);
      const std::size_t more = std::min(point.find(' ', point.find(' ') + 1), point.size());
      clicks += " mousemove --window " + dialog + " " + point.substr(0, more) + " click 1" + point.substr(more);
      at = end + 1;
    }
    // The clicks go where the dialog stands once it has the focus.
    ASSERT_TRUE(HasTheKeyboardWhereItStands(dialog)) << "the series dialog never took the focus where it stands";
    Xdotool(clicks + " mousemove --window " + dialog + " " + kStartButton + " click 1");
  }

  // Starts a series through the series hot key and its dialog, ticking the boxes at the points
  // of the dialog given (its first use in a run: nothing is ticked).
  void StartSeries(const std::string& ticks) {
    const std::string dialog = OpenSeriesDialog();
    ASSERT_FALSE(dialog.empty()) << "the series dialog never showed";
    TickAndStart(dialog, ticks);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForNoWindow(kMainWindow)) << "the window did not go to the notification area";
  }

  void ClickIcon(const std::string& clicks = "click 1") {
    Xdotool("mousemove " + std::to_string(kTrayX + kIconCentre) + " " + std::to_string(kTrayY + kIconCentre) + " " +
            clicks);
  }

  // The notification-area menu, once it shows.
  std::string WaitForTrayMenu() {
    std::string menu;
    EXPECT_TRUE(test::WaitUntil([&] { return !(menu = Menus()).empty() || !Running(); }) && Running())
        << "the notification-area menu never showed";
    return menu;
  }
  // The program's shown windows without a title but the icon: its pop-up menus, or the hints that
  // show over the icon while the pointer rests there. A hint is told apart by its window type: it
  // hides as a click opens the menu, and keys sent to it would be lost.
  std::string Popups(bool hints) const {
    std::string found;
    std::istringstream shown(ShownWindows("^$"));
    for (std::string id; std::getline(shown, id);) {
      if (id + "\n" == trayIcon_) continue;
      const std::string type = Output("xprop -id " + id + " _NET_WM_WINDOW_TYPE");
      if (type.empty()) continue;  // gone since it was listed
      if ((type.find("_NET_WM_WINDOW_TYPE_TOOLTIP") != std::string::npos) == hints) found += id + "\n";
    }
    return found;
  }
  std::string Menus() const { return Popups(false); }
  std::string Hints() const { return Popups(true); }

  // Picks the item of the notification-area menu that is `fromBottom` items above its last one.
  void PickFromTrayMenu(int fromBottom) {
    ClickIcon();
    const std::string menu = WaitForTrayMenu();
    if (menu.empty()) return;
    // The first Up marks the last item.
    std::string moves = "Up";
    for (int i = 0; i < fromBottom; ++i) moves += " Up";
    PickInMenu(menu.substr(0, menu.find('\n')), moves);
  }

  // Moves through a shown pop-up menu by the keys and picks the item reached with Return. The keys
  // go to the menu's own window: typed on the keyboard, a key reaches the menu only once the menu
  // has grabbed the keyboard or the program has the focus, and a key typed again because the menu
  // had yet to repaint moves it twice. Return is only pressed: the menu's window is gone before
  // its release.
  void PickInMenu(const std::string& menu, const std::string& moves) {
    Xdotool("key --window " + menu + " " + moves);
    Xdotool("keydown --window " + menu + " Return");
  }

  // From the bottom: "Esci dal programma", "Ripristina", "Strumenti utili", "Arresta Cattura".
  void StopFromTrayMenu() { PickFromTrayMenu(3); }

  // Waits for the stop to end: the window back, the thumbnails made, and every capture of the
  // series with its row and its thumbnail.
  Catalog WaitForStop(int atLeast) {
    Catalog c;
    EXPECT_TRUE(WaitForWindow(kMainWindow)) << "the window did not come back";
    EXPECT_TRUE(test::WaitUntil([&] {
      c = Read();
      return !Running() || (c.files >= atLeast && c.files == c.rows && c.rows == c.thumbnails &&
                            ShownWindows(kThumbnailJob).empty());
    }))
        << c;
    return c;
  }

  // Starts the program again over a catalog of `rows` captures that all show one large picture
  // (side x side): a job over them runs for minutes, long after the test has done what it does
  // while it runs. With ownFiles each capture has a file of its own, as a batch that replaces
  // them needs.
  // A height other than 0 makes the picture side x height.
  // Ends the program at once, and the notification area too, so that a new icon docks where the
  // first one was.
  void KillProgramAndTray() {
    for (QProcess* process : {&program_, &tray_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      ASSERT_TRUE(process->waitForFinished(test::kWaitMs));
    }
  }

  void RestartWithLongCatalog(int rows, int side = 4000, bool ownFiles = false, int height = 0) {
    KillProgramAndTray();
    if (HasFatalFailure()) return;
    StartTray();
    if (HasFatalFailure()) return;
    const std::string folder = CaptureFolder();
    fs::create_directories(folder + "Thumbs");
    if (height == 0) height = side;
    QImage picture(side, height, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 140));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "Capture_0.png"), "PNG"));
    QImage thumbnail(64, 64, QImage::Format_RGB32);
    thumbnail.fill(QColor(30, 120, 140));
    auto screens = CreateScreensTable();
    auto extra = CreateExtraTable();
    screens->Open();
    extra->Open();
    for (int n = 0; n < rows; ++n) {
      screens->Append();
      screens->FieldByName("ImgIndex")->SetAsInteger(n);
      screens->FieldByName("Date")->SetAsDateTime(45000.5 + n);
      const std::string file = folder + "Capture_" + std::to_string(ownFiles ? n : 0) + ".png";
      if (ownFiles && n > 0) fs::copy_file(folder + "Capture_0.png", file, fs::copy_options::overwrite_existing);
      screens->FieldByName("Path")->SetAsString(file);
      screens->FieldByName("Width")->SetAsInteger(side);
      screens->FieldByName("Height")->SetAsInteger(height);
      screens->Post();
      ASSERT_TRUE(thumbnail.save(QString::fromStdString(folder + "Thumbs/Thumb" + std::to_string(n) + ".tmb"), "BMP"));
    }
    auto format = CreateCatalogFormat();
    screens->SaveToFileViaFormat(folder + "Screens.dat", format.get());
    extra->SaveToFileViaFormat(folder + "Extra.dat", format.get());
    StartProgram();
  }

  // Opens the main window's Immagini menu and picks the item the moves reach: the first Down
  // marks its first item, the first Up its last.
  void PickFromImagesMenu(const std::string& moves) {
    const std::string main = Window(kMainWindow);
    ASSERT_FALSE(main.empty()) << "no main window";
    Xdotool("mousemove --window " + main + " 30 10 click 1");
    const std::string menu = WaitForTrayMenu();
    ASSERT_FALSE(menu.empty()) << "the Immagini menu never showed";
    PickInMenu(menu.substr(0, menu.find('\n')), moves);
  }

  // Restores the archive as the user does: Immagini > Carica immagini, its first item, Yes to the
  // question, and the archive's name typed in the file dialog.
  void RestoreArchive(const std::string& archive) {
    PickFromImagesMenu("Down");
    if (HasFatalFailure()) return;
    const std::string question = Window("^Conferma operazione$");
    ASSERT_FALSE(question.empty()) << "no question before loading";
    Xdotool("windowfocus --sync " + question + " key Return");
    const std::string open = Window("^Apri$");
    ASSERT_FALSE(open.empty()) << "no file dialog";
    ASSERT_TRUE(test::WaitUntil([&] { return Output("xdotool getwindowfocus") == open + "\n"; }));
    Xdotool("type --delay 20 " + archive);
    Xdotool("key Return");
  }

  // Whether the pointer is over the window: the window under it is the window itself or, with a
  // window manager, the frame that holds it.
  bool PointerOver(const std::string& window) const {
    const std::string where = Output("xdotool getmouselocation --shell");
    const std::size_t at = where.find("WINDOW=");
    if (at == std::string::npos) return false;
    const std::string under = where.substr(at + 7, where.find('\n', at) - at - 7);
    std::ostringstream hex;
    hex << "0x" << std::hex << std::stoul(window) << ' ';
    return under == window || Output("xwininfo -tree -id " + under).find(hex.str()) != std::string::npos;
  }

  // Clicks a point of a window once the pointer stands on it: a job's window that comes back
  // from the notification area may still be placed by the window manager, or lie under the main
  // window, when it shows. The pointer is moved there until the window did not move meanwhile
  // and it is the one under the pointer.
  void ClickWhenPlaced(const std::string& window, const std::string& point) {
    EXPECT_TRUE(test::WaitUntil([&] {
      if (!Running()) return true;
      const std::string placed = Output("xdotool getwindowgeometry " + window);
      Xdotool("mousemove --window " + window + " " + point);
      return PointerOver(window) && Output("xdotool getwindowgeometry " + window) == placed;
    }) && Running()) << "the pointer never stood on " << point << " of the window";
    Xdotool("click 1");
  }

  // Minimizza on the job's window: whether the application went away.
  bool MinimiseFromTheJob(const std::string& job) {
    ClickWhenPlaced(job, kMinimizzaButton);
    return WaitForNoWindow(kMainWindow);
  }

  // Presses a job window's Chiudi until the window (title) is gone, within ms: the press is
  // refused until the job has ended. A press that the window's closing overtakes finds no window:
  // the press before it closed the window.
  void ClosePressingChiudi(const std::string& window, const std::string& title, int ms = test::kWaitMs) {
    EXPECT_TRUE(test::WaitUntil([&] {
      const bool pressed = std::system(("DISPLAY=" + display_ + " xdotool mousemove --window " + window +
                                        " 228 114 click 1 2>/dev/null").c_str()) == 0;
      const bool closed = ShownWindows(title).empty();
      EXPECT_TRUE(pressed || closed) << "Chiudi could not be pressed on a window still shown";
      return closed || !Running();
    }, ms) && Running()) << title << " did not close within " << ms << " ms";
  }

  // Whether the dialog goes up as a transient of the job's window in the stay-on-top layer, as
  // its own properties tell any window manager (the job's window is in that layer): with the
  // active window as its owner, or in the normal layer, it would go up below the job's window.
  bool TransientAboveJob(const std::string& dialog, const std::string& job) {
    return test::WaitUntil([&] {
      const std::vector<unsigned long> owner = WindowIds(Output("xprop -id " + dialog + " WM_TRANSIENT_FOR"));
      return owner == std::vector<unsigned long>{std::stoul(job)} &&
             Output("xprop -id " + dialog + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    });
  }

  // Whether the window has the keyboard where it stands, once it has: a window manager frames,
  // places and focuses a window after it shows.
  bool HasTheKeyboardWhereItStands(const std::string& window) const {
    std::string geometry;
    return test::WaitUntil([&] {
      const std::string now = Output("xdotool getwindowgeometry " + window);
      return Output("xdotool getwindowfocus") == window + "\n" && std::exchange(geometry, now) == now;
    });
  }

  // Whether the window manager stacks the dialog above the job's window and gives it the keyboard,
  // once it has placed it.
  bool AboveWithTheKeyboard(const std::string& dialog, const std::string& job) {
    return test::WaitUntil([&] {
      const std::vector<unsigned long> stacking = WindowIds(Output("xprop -root _NET_CLIENT_LIST_STACKING"));
      const auto dialogAt = std::find(stacking.begin(), stacking.end(), std::stoul(dialog));
      const auto jobAt = std::find(stacking.begin(), stacking.end(), std::stoul(job));
      return dialogAt != stacking.end() && jobAt != stacking.end() && dialogAt > jobAt &&
             Output("xdotool getwindowfocus") == dialog + "\n";
    });
  }

  // Over a catalog whose captures are all checked, runs the first named effect ("Evidenzia") as
  // an in-place batch through Immagini > Operazioni batch > Applica effetto, confirming its
  // amount and the question; the batch's window (title), once it shows.
  std::string StartInPlaceNamedEffect(const std::string& batch) {
    const std::string main = Window(kMainWindow);
    EXPECT_FALSE(main.empty());
    Xdotool("mousemove --window " + main + " 13 88 click 1");  // every capture checked
    // "Sovrascrivi screenshot", then the first effect below it and its separator.
    PickFromImagesMenu("Down Down Down Down Down Right Right");
    if (HasFatalFailure()) return {};
    PickFromImagesMenu("Down Down Down Down Down Right Right Down");
    if (HasFatalFailure()) return {};
    const std::string amount = Window("^(Effetto|Effect)$");
    EXPECT_FALSE(amount.empty()) << "the amount dialog never showed";
    EXPECT_TRUE(test::WaitUntil([&] { return Output("xdotool getwindowfocus") == amount + "\n"; }));
    Xdotool("key Return");  // Conferma
    const std::string question = Window("^(Operazione non annullabile|Cannot be undone)$");
    EXPECT_FALSE(question.empty()) << "no question before overwriting";
    Xdotool("windowfocus --sync " + question + " key Return");
    const std::string job = Window(batch);
    EXPECT_FALSE(job.empty()) << "the batch never showed its window";
    return job;
  }

  test::TempDir home_;
  std::string display_;
  std::string trayIcon_;  // the window id of the icon, with its line end
  QProcessEnvironment environment_;
  QProcess server_, windowManager_, tray_, program_;
};


// How many times each test stops a series each way: a few in the suite; more by hand.
int Stops() {
  const char* stops = std::getenv("RAVELO_TRAY_STOPS");
  return stops && std::atoi(stops) > 0 ? std::atoi(stops) : 2;
}

// A job under its progress window leaves the icon working: its hint shows the job's texts, a
// double click and "Ripristina" bring back the application minimised by "Minimizza", with the
// job's window, again and again, and the job can still be stopped and its window closed.
TEST_P(TrayProgram, AJobKeepsTheIconWorkingAndMinimizzaComesBackFromIt) {
  RestartWithLongCatalog(3000);
  if (HasFatalFailure()) return;
  // Immagini > Rigenera anteprime, the second item from the menu's bottom.
  PickFromImagesMenu("Up Up");
  if (HasFatalFailure()) return;
  std::string job = Window(kThumbnailJob);
  ASSERT_FALSE(job.empty()) << "the thumbnail job never showed its window";

  // The hint: a tooltip shows over the icon while the job runs. The pointer goes there once the
  // job's window has the keyboard where it stands: a tooltip hides as the focus moves.
  ASSERT_TRUE(HasTheKeyboardWhereItStands(job)) << "the job's window never took the focus where it stands";
  ClickIcon("mousemove_relative 1 1");
  EXPECT_TRUE(test::WaitUntil([&] { return !Hints().empty() || !Running(); }) && Running())
      << "no hint showed over the icon during the job";
  Xdotool("mousemove 600 500");

  for (int round = 0; round < Stops(); ++round) {
    for (const bool byMenu : {false, true}) {
      SCOPED_TRACE(std::string(byMenu ? "Ripristina" : "double click") + ", round " + std::to_string(round + 1));
      ASSERT_TRUE(MinimiseFromTheJob(job)) << "Minimizza left the window on the screen";
      if (byMenu)
        PickFromTrayMenu(1);
      else
        ClickIcon("click --repeat 2 --delay 80 1");
      ASSERT_TRUE(WaitForWindow(kMainWindow)) << "the application did not come back";
      ASSERT_TRUE(WaitForWindow(kThumbnailJob)) << "the job's window did not come back";
      job = Window(kThumbnailJob);
    }
  }
  // The job stops, its window waits for Chiudi, and closes.
  ClickWhenPlaced(job, kAnnullaButton);
  ClosePressingChiudi(job, kThumbnailJob);
  EXPECT_FALSE(ShownWindows(kMainWindow).empty());
}

// A named effect run as an in-place batch from "Operazioni batch" keeps the icon working, in
// either language: the amount dialog has closed once the batch runs, the icon's hint shows the
// batch, and after Minimizza a double click on the icon brings back the application and the
// batch's window.
TEST_P(TrayProgram, ANamedEffectBatchKeepsTheIconWorkingInEitherLanguage) {
  for (const auto& [language, batch] :
       {std::pair{"Italiano", "^Applicazione effetto$"}, std::pair{"English", "^Applying effect$"}}) {
    SCOPED_TRACE(language);
    home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
                std::string("[Interfaccia]\r\nCheckVersion=False\r\nOnlyTray=True\r\nDimAnteprime=64\r\nLingua=") +
                    language + "\r\n");
    // The batch of the language before rewrote its captures; the program may still be writing
    // their thumbnails.
    KillProgramAndTray();
    if (HasFatalFailure()) return;
    fs::remove_all(CaptureFolder());
    RestartWithLongCatalog(3000, 64, true);
    if (HasFatalFailure()) return;
    std::string job = StartInPlaceNamedEffect(batch);
    if (job.empty()) return;
    EXPECT_TRUE(ShownWindows("^(Effetto|Effect)$").empty()) << "the amount dialog stayed open under the batch";

    ASSERT_TRUE(HasTheKeyboardWhereItStands(job)) << "the batch's window never took the focus where it stands";
    ClickIcon("mousemove_relative 1 1");
    EXPECT_TRUE(test::WaitUntil([&] { return !Hints().empty() || !Running(); }) && Running())
        << "no hint showed over the icon during the batch";
    Xdotool("mousemove 600 500");
    ASSERT_TRUE(MinimiseFromTheJob(job)) << "Minimizza left the window on the screen";
    ClickIcon("click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitForWindow(kMainWindow)) << "the double click did not bring the application back";
    ASSERT_TRUE(WaitForWindow(batch)) << "the batch's window did not come back";
    job = Window(batch);
    ClickWhenPlaced(job, kAnnullaButton);
    ClosePressingChiudi(job, batch);
  }
}

// The compression question of a slide show opens above the job's stay-on-top window, with the
// keyboard, and cancelling it ends the job quietly.
TEST_P(TrayProgram, TheSlideShowsCompressionDialogOpensAboveTheJobsWindow) {
  RestartWithLongCatalog(3);
  if (HasFatalFailure()) return;
  const std::string main = Window(kMainWindow);
  ASSERT_FALSE(main.empty());
  Xdotool("mousemove --window " + main + " 13 88 click 1");  // every capture selected
  // Immagini > Esporta immagini > Esporta come AVI, the second item from the bottom.
  PickFromImagesMenu("Down Down Down Down Right Up Up");
  if (HasFatalFailure()) return;
  const std::string saver = Window("^Salva file video$");
  ASSERT_FALSE(saver.empty()) << "the slide-show dialog never showed";
  ASSERT_TRUE(test::WaitUntil([&] { return Output("xdotool getwindowfocus") == saver + "\n"; }));
  Xdotool("type --delay 20 " + home_.Path() + "x.avi");
  Xdotool("mousemove --window " + saver + " 207 189 click 1");  // Conferma
  // The user goes back to the main window while the first capture is being prepared.
  const std::string job = Window("^(Inizializzazione|Creazione) file$");
  ASSERT_FALSE(job.empty());
  Xdotool((GetParam() == WindowManager::kOpenbox ? "windowactivate " : "windowfocus ") + main);

  const std::string compression = Window("^Compressione video$");
  ASSERT_FALSE(compression.empty()) << "the compression dialog never showed";
  ASSERT_TRUE(TransientAboveJob(compression, job)) << "the compression dialog does not go up above the job's window";
  if (GetParam() == WindowManager::kOpenbox) {
    ASSERT_TRUE(AboveWithTheKeyboard(compression, job)) << "the compression dialog is not above the job's window";
  }
  Xdotool("key Escape");
  ASSERT_TRUE(WaitForNoWindow("^Compressione video$"));
  ClosePressingChiudi(job, "^(Inizializzazione|Creazione) file$");
  EXPECT_FALSE(fs::exists(home_.Path() + "x.avi"));
}

// A foreign archive is refused in a box above the job's window, which the user can read and close.
TEST_P(TrayProgram, TheArchiveRefusalOpensAboveTheJobsWindow) {
  RestartWithLongCatalog(3);
  if (HasFatalFailure()) return;
  const std::string archive = home_.Path() + "other.rvl";
  const std::string script = home_.Write("zip.py", "import zipfile\nz = zipfile.ZipFile('" + archive +
                                                       "', 'w')\nz.writestr('a.txt', 'x')\nz.close()\n");
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script).c_str()), 0);
  RestoreArchive(archive);
  if (HasFatalFailure()) return;

  const std::string box = Window("^Errore$");
  ASSERT_FALSE(box.empty()) << "the archive was not refused";
  const std::string job = Window("^Estrazione immagini$");
  ASSERT_FALSE(job.empty());
  ASSERT_TRUE(TransientAboveJob(box, job)) << "the refusal does not go up above the job's window";
  if (GetParam() == WindowManager::kOpenbox) {
    ASSERT_TRUE(AboveWithTheKeyboard(box, job)) << "the refusal is not above the job's window";
  }
  Xdotool("key Return");
  ASSERT_TRUE(WaitForNoWindow("^Errore$"));
  // The job's window, closed by Chiudi. The refused archive moved nothing in: the catalog and
  // its thumbnails stay as they were, and no thumbnail job follows.
  ClosePressingChiudi(job, "^Estrazione immagini$");
}

// A timed series, hidden in the notification area, stopped again and again by its hot key and
// from the notification-area menu: the window comes back every time, every shot has its row and
// its thumbnail, and the program ends only through its exit command.
TEST_P(TrayProgram, SeriesStoppedByItsHotKeyAndFromTheTrayMenuKeepsTheProgramAndEveryShot) {
  bool first = true;
  for (int stop = 0; stop < 2 * Stops(); ++stop) {
    const bool hotKey = stop % 2 == 0;
    SCOPED_TRACE(std::string(hotKey ? "hot key" : "menu") + ", stop " + std::to_string(stop + 1));
    const int before = Read().files;
    if (first)
      StartSeries(kTimedBox);
    else
      StartSeries("");
    first = false;
    if (HasFatalFailure()) return;
    ASSERT_TRUE(test::WaitUntil([&] { return Read().files >= before + 2 || !Running(); }) && Running())
        << "the series took no shots";
    if (hotKey)
      Xdotool("key ctrl+F7");
    else
      StopFromTrayMenu();
    const Catalog after = WaitForStop(before + 2);
    std::cout << (hotKey ? "hot key" : "menu") << " stop " << stop / 2 + 1 << ": " << after << std::endl;
    ASSERT_TRUE(Running()) << "the program ended at the stop";
  }

  // "Esci dal programma" and its question end it.
  PickFromTrayMenu(0);
  const std::string question = Window("^Conferma operazione$");
  ASSERT_FALSE(question.empty()) << "no question before the exit";
  Xdotool("windowfocus --sync " + question + " key Return");
  ASSERT_TRUE(program_.waitForFinished(test::kWaitMs)) << "the program did not end";
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
}

// Wheel clicks in a burst, stopped by the hot key while the shots of the burst are being taken:
// the shot running at the stop is stored with its thumbnail and its row.
TEST_P(TrayProgram, WheelBurstStoppedInTheMiddleKeepsTheRunningShotWithItsThumbnail) {
  StartSeries(std::string(kMouseBox) + ";" + kWheelBox);
  if (HasFatalFailure()) return;
  for (int stop = 0; stop < Stops(); ++stop) {
    SCOPED_TRACE("stop " + std::to_string(stop + 1));
    if (stop > 0) StartSeries("");
    if (HasFatalFailure()) return;
    const int before = Read().files;
    QProcess burst;
    burst.setProcessEnvironment(environment_);
    burst.start("xdotool", {"mousemove", "600", "500", "click", "--repeat", "100", "--delay", "5", "5"});
    ASSERT_TRUE(test::WaitUntil([&] { return Read().files > before || !Running(); }) && Running())
        << "the burst took no shot";
    Xdotool("key ctrl+F7");
    ASSERT_TRUE(burst.waitForFinished(test::kWaitMs));
    std::cout << "wheel stop " << stop + 1 << ": " << WaitForStop(before + 1) << std::endl;
  }
}

// The icon: a double click brings the hidden window back; a click opens the menu, which stays
// open while the triggers of a key series come, and closing it lets the shots it held be taken.
TEST_P(TrayProgram, IconDoubleClickRestoresAndTheMenuStaysOpenThroughTheShots) {
  StartSeries(std::string(kKeysBox) + ";" + kKeyDownBox);
  if (HasFatalFailure()) return;
  ClickIcon("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitForWindow(kMainWindow)) << "a double click did not bring the window back";
  EXPECT_TRUE(Menus().empty()) << "a double click opened the menu";
  Xdotool("key ctrl+F7");
  WaitForStop(0);

  StartSeries("");
  if (HasFatalFailure()) return;
  const int before = Read().files;
  ClickIcon();
  const std::string menu = WaitForTrayMenu();
  ASSERT_FALSE(menu.empty());
  const std::string id = menu.substr(0, menu.find('\n'));
  const QImage shown = Picture(id);
  // Each key is a trigger of the series, and moves the menu's highlight once the menu has it.
  Xdotool("key Down Down");
  ASSERT_TRUE(test::WaitUntil([&] { return Menus() != menu || Picture(id) != shown; }))
      << "the menu never took the keys";
  EXPECT_EQ(Menus(), menu) << "a shot closed the menu";
  EXPECT_EQ(Read().files, before) << "a shot was taken with the menu open";
  Xdotool("key Escape");
  ASSERT_TRUE(test::WaitUntil([&] { return Read().files == before + 3 || !Running(); }) && Running())
      << "the shots the menu held were not taken";
  EXPECT_TRUE(Menus().empty());
  Xdotool("key ctrl+F7");
  WaitForStop(before + 3);
}

// The notification area ends (a panel crash or restart) while the window sits in it during a
// series: the window comes back and stays up, the series can be stopped, and a close of the idle
// window asks to exit instead of putting it where nothing brings it back.
TEST_P(TrayProgram, WindowComesBackWhenTheNotificationAreaEndsAndStaysUp) {
  StartSeries(kTimedBox);
  if (HasFatalFailure()) return;
  const int before = Read().files;
  ASSERT_TRUE(test::WaitUntil([&] { return Read().files >= before + 1 || !Running(); }) && Running())
      << "the series took no shots";
  tray_.kill();
  ASSERT_TRUE(tray_.waitForFinished(test::kWaitMs));
  ASSERT_TRUE(WaitForWindow(kMainWindow)) << "the window did not come back when the notification area ended";
  // It stays up while the series goes on.
  const int shown = Read().files;
  ASSERT_TRUE(test::WaitUntil([&] { return Read().files >= shown + 2 || !Running(); }) && Running())
      << "the series stopped by itself";
  EXPECT_FALSE(ShownWindows(kMainWindow).empty()) << "the window went away again";
  Xdotool("key ctrl+F7");
  const Catalog after = WaitForStop(shown + 2);
  EXPECT_EQ(after.files, after.rows);

  if (GetParam() == WindowManager::kOpenbox) {
    // Alt+F4 on the idle window asks to exit, MinimizeOnClose notwithstanding: minimised with no
    // notification area, it could be found again by no one. No keeps it up; yes ends the program.
    const std::string window = Window(kMainWindow);
    Xdotool("windowactivate --sync " + window + " key alt+F4");
    std::string question = Window("^Conferma operazione$");
    ASSERT_FALSE(question.empty()) << "the close asked nothing";
    Xdotool("windowfocus --sync " + question + " key Escape");
    ASSERT_TRUE(WaitForNoWindow("^Conferma operazione$")) << "the question stayed";
    EXPECT_NE(Output("xprop -id " + window + " WM_STATE").find("Normal"), std::string::npos)
        << "no put the window away";
    Xdotool("windowactivate --sync " + window + " key alt+F4");
    question = Window("^Conferma operazione$");
    ASSERT_FALSE(question.empty()) << "the second close asked nothing";
    Xdotool("windowfocus --sync " + question + " key Return");
    EXPECT_TRUE(test::WaitUntil([&] { return !Running(); })) << "yes did not end the program";
    return;
  }
  EXPECT_TRUE(Running());
}

// The series hot key while the series dialog shows a box: it opens no second dialog, and the
// series the dialog then starts is the one the notification-area menu and the hot key stop.
TEST_P(TrayProgram, SeriesHotKeyOverTheDialogsBoxLeavesOneDialogAndOneSeriesState) {
  const std::string dialog = OpenSeriesDialog();
  ASSERT_FALSE(dialog.empty()) << "the series dialog never showed";
  // "Avvia" with nothing ticked: the box says a trigger is missing.
  TickAndStart(dialog, "");
  if (HasFatalFailure()) return;
  const std::string box = Window("^Errore$");
  ASSERT_FALSE(box.empty()) << "no box for the missing trigger";
  Xdotool("key ctrl+F7 ctrl+F7");
  // A second dialog would show at once; none may in the time a window takes to show.
  EXPECT_FALSE(test::WaitUntil(
      [&] {
        const std::string dialogs = ShownWindows(kSeriesDialog);
        return std::count(dialogs.begin(), dialogs.end(), '\n') > 1;
      },
      3000))
      << "the hot key opened a second dialog over the box";
  Xdotool("windowfocus --sync " + box + " key Return");
  ASSERT_TRUE(WaitForNoWindow("^Errore$")) << "the box did not close";
  TickAndStart(dialog, kTimedBox);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForNoWindow(kMainWindow)) << "the window did not go to the notification area";
  const int before = Read().files;
  ASSERT_TRUE(test::WaitUntil([&] { return Read().files >= before + 1 || !Running(); }) && Running())
      << "the series took no shots";
  // "Arresta Cattura" is offered: the menu stops the series.
  StopFromTrayMenu();
  WaitForStop(before + 1);
  // And the hot key stops the next one instead of opening the dialog.
  StartSeries("");
  if (HasFatalFailure()) return;
  const int next = Read().files;
  ASSERT_TRUE(test::WaitUntil([&] { return Read().files >= next + 1 || !Running(); }) && Running());
  Xdotool("key ctrl+F7");
  WaitForStop(next + 1);
  EXPECT_TRUE(ShownWindows(kSeriesDialog).empty()) << "the hot key opened the dialog instead of stopping";
}

// A second start while the program runs: its "already running" box stays above the running
// program's window, with or without a window manager, and a click answers it.
TEST_P(TrayProgram, SecondStartShowsItsBoxOnTopAndEndsWhenAnswered) {
  QProcess second;
  const std::string box = StartSecond(second);
  ASSERT_FALSE(box.empty()) << "the second start showed no box";
  // The running program's window comes to the front, as a restore from the notification area
  // brings it.
  Xdotool("windowraise " + Window(kMainWindow));
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + box);
  const auto value = [&](const char* name) {
    const std::size_t at = geometry.find(std::string(name) + "=");
    return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::strlen(name) + 1);
  };
  // The box's button, at its bottom right.
  Xdotool("mousemove --window " + box + " " + std::to_string(value("WIDTH") - 40) + " " +
          std::to_string(value("HEIGHT") - 20));
  // The window under the pointer is the box, or with a window manager the frame around it.
  char boxHex[32];
  std::snprintf(boxHex, sizeof boxHex, "0x%lx ", std::stoul(box));
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::string location = Output("xdotool getmouselocation --shell");
    const std::size_t at = location.find("WINDOW=");
    if (at == std::string::npos) return false;
    const std::string under = location.substr(at + 7, location.find('\n', at) - at - 7);
    return under == box || Output("xwininfo -children -id " + under).find(boxHex) != std::string::npos;
  })) << "the box stayed under the running program's window";
  Xdotool("click 1");
  EXPECT_TRUE(second.waitForFinished(test::kWaitMs)) << "the second start did not end once answered";
  EXPECT_EQ(second.exitCode(), 0);
  if (second.state() != QProcess::NotRunning) second.kill();
  EXPECT_TRUE(Running()) << "the running program ended";
}

// A second start's box takes the keys once, when it shows, and never takes them back: a
// terminal the user puts over it and types into gets every key, while the box stays above the
// windows.
TEST_P(TrayProgram, AnXtermOverTheSecondStartsBoxKeepsItsKeys) {
  QProcess second;
  const std::string box = StartSecond(second);
  ASSERT_FALSE(box.empty()) << "the second start showed no box";
  EXPECT_TRUE(test::WaitUntil([&] { return Output("xdotool getwindowfocus") == box + "\n"; }))
      << "the box did not get the keys when it showed";

  // A terminal over the box, given the keys as the user gives them.
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + box);
  const auto value = [&](const char* name) {
    const std::size_t at = geometry.find(std::string(name) + "=");
    return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::strlen(name) + 1);
  };
  const std::string typed = home_.Path() + "typed";
  QProcess terminal;
  terminal.setProcessEnvironment(environment_);
  terminal.start("xterm", {"-geometry", QString("40x6+%1+%2").arg(value("X")).arg(value("Y")), "-e", "sh", "-c",
                           QString::fromStdString("read line && echo \"$line\" > " + typed)});
  ASSERT_TRUE(terminal.waitForStarted(test::kWaitMs)) << "xterm did not start";
  std::string xterm;
  ASSERT_TRUE(test::WaitUntil([&] {
    const std::string ids = Output("xdotool search --onlyvisible --pid " + std::to_string(terminal.processId()));
    xterm = ids.substr(0, ids.find('\n'));
    return !xterm.empty();
  })) << "xterm never showed";
  Xdotool(std::string(GetParam() == WindowManager::kOpenbox ? "windowactivate" : "windowfocus") + " --sync " + xterm);
  Xdotool("type --delay 50 'sempre mie'");
  Xdotool("key Return");
  std::string line;
  EXPECT_TRUE(test::WaitUntil([&] {
    std::ifstream in(typed);
    return std::getline(in, line) && line == "sempre mie";
  })) << "the terminal got \"" << line << "\"";
  EXPECT_FALSE(SecondStartsBox(second).empty()) << "the box took keys meant for the terminal and closed";
  terminal.kill();
  terminal.waitForFinished(test::kWaitMs);
  second.kill();
  second.waitForFinished(test::kWaitMs);
  EXPECT_TRUE(Running()) << "the running program ended";
}

// A named effect over large captures, run in place, leaves the program answering while it works
// on them: the icon shows its hint and brings the application back on a double click, and the
// batch's window comes back painted, each before the batch has done every capture; Annulla,
// wherever the work on a capture is, ends the batch before it has done them all.
TEST_P(TrayProgram, ANamedEffectOverLargeCapturesLeavesTheProgramAnswering) {
  constexpr int kCaptures = 8;
  RestartWithLongCatalog(kCaptures, 8000, true, 6000);
  if (HasFatalFailure()) return;
  const char* const batch = "^Applicazione effetto$";
  std::string job = StartInPlaceNamedEffect(batch);
  if (job.empty()) return;
  const auto done = [&] {
    int written = 0;
    for (const std::string& name : CaptureFiles()) written += name.size() > 4 && name.substr(name.size() - 4) == ".BMP";
    return written;
  };

  ClickIcon("mousemove_relative 1 1");
  EXPECT_TRUE(test::WaitUntil([&] { return !Hints().empty() || !Running(); }) && Running())
      << "no hint showed over the icon while the batch worked";
  EXPECT_LT(done(), kCaptures) << "the batch ended before the hint showed";
  Xdotool("mousemove 600 500");
  ASSERT_TRUE(MinimiseFromTheJob(job)) << "Minimizza left the window on the screen";
  ClickIcon("click --repeat 2 --delay 80 1");
  EXPECT_TRUE(test::WaitUntil([&] { return !ShownWindows(kMainWindow).empty() || !Running(); }) && Running())
      << "the double click did not bring the application back while the batch worked";
  ASSERT_TRUE(WaitForWindow(batch)) << "the batch's window did not come back";
  job = Window(batch);
  // Painted: its buttons and texts, not one flat colour.
  EXPECT_TRUE(test::WaitUntil([&] {
    const QImage shown = Picture(job);
    std::set<QRgb> colours;
    for (int y = 0; y < shown.height() && colours.size() < 3; y += 3)
      for (int x = 0; x < shown.width() && colours.size() < 3; x += 3) colours.insert(shown.pixel(x, y));
    return colours.size() >= 3;
  })) << "the batch's window came back unpainted";
  EXPECT_LT(done(), kCaptures) << "the batch ended before the program answered";
  ClickWhenPlaced(job, kAnnullaButton);
  ClosePressingChiudi(job, batch);
  EXPECT_LT(done(), kCaptures) << "Annulla did not stop the batch";
}

// "Esci dal programma" with the window of an ended job still open asks as any exit does; yes
// closes that window and the program.
TEST_P(TrayProgram, TheExitAfterAnEndedJobClosesItsWindowAndTheProgram) {
  // Immagini > Rigenera anteprime over the empty catalog: the job ends at once, its window stays.
  PickFromImagesMenu("Up Up");
  if (HasFatalFailure()) return;
  ASSERT_FALSE(Window(kThumbnailJob).empty()) << "the thumbnail job never showed its window";
  PickFromTrayMenu(0);
  const std::string question = Window("^Conferma operazione$");
  ASSERT_FALSE(question.empty()) << "the exit asked nothing";
  Xdotool("windowfocus --sync " + question + " key Return");
  EXPECT_TRUE(test::WaitUntil([&] { return !Running(); })) << "the program did not end";
}

// A restore of an archive over a catalog of large captures, one capture of the folder not in the
// archive: the box that names it opens as soon as the restore ends, over the main window with the
// keyboard, before any thumbnail of the restored catalog is made; an exit during the thumbnail job
// that follows ends the program without making the thumbnails the job had not made (the next
// start makes them as it shows their captures).
TEST_P(TrayProgram, ARestoresBoxOpensOverTheWindowAndItsExitLeavesTheThumbnails) {
  RestartWithLongCatalog(20, 8000, true, 6000);
  if (HasFatalFailure()) return;
  const std::string folder = CaptureFolder();
  const std::string archive = home_.Path() + "catalog.rvl";
  const std::string script = home_.Write(
      "zip.py", "import os, zipfile\nz = zipfile.ZipFile('" + archive + "', 'w')\nfor name in os.listdir('" + folder +
                    "'):\n  if os.path.isfile('" + folder + "' + name): z.write('" + folder +
                    "' + name, name)\nz.comment = b'Ravelo'\nz.close()\n");
  ASSERT_EQ(std::system(("/usr/bin/python3 " + script).c_str()), 0);
  fs::copy_file(folder + "Capture_0.png", folder + "Capture_99.png");
  const auto thumbnails = [&] {
    int made = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder + "Thumbs", error)) made += entry.path().extension() == ".tmb";
    return made;
  };

  RestoreArchive(archive);
  if (HasFatalFailure()) return;
  const std::string job = Window("^Estrazione immagini$");
  ASSERT_FALSE(job.empty()) << "the restore never showed its window";
  ClosePressingChiudi(job, "^Estrazione immagini$");

  const std::string box = Window(kSetAsideBox);
  ASSERT_FALSE(box.empty()) << "no box named the capture set aside";
  EXPECT_EQ(thumbnails(), 0) << "thumbnails were made before the box showed";
  const std::string main = Window(kMainWindow);
  EXPECT_EQ(WindowIds(Output("xprop -id " + box + " WM_TRANSIENT_FOR")), std::vector<unsigned long>{std::stoul(main)})
      << "the box does not belong to the main window";
  if (GetParam() == WindowManager::kOpenbox) {
    EXPECT_TRUE(AboveWithTheKeyboard(box, main)) << "the box is not above the main window with the keyboard";
  }
  Xdotool("windowfocus --sync " + box + " key Return");
  ASSERT_TRUE(WaitForNoWindow(kSetAsideBox)) << "the box did not close";

  ASSERT_FALSE(Window(kThumbnailJob).empty()) << "the restore made no thumbnails";
  PickFromTrayMenu(0);
  const std::string exit = Window("^Conferma operazione$");
  ASSERT_FALSE(exit.empty()) << "the exit asked nothing";
  const int before = thumbnails();
  Xdotool("windowfocus --sync " + exit + " key Return");
  EXPECT_TRUE(program_.waitForFinished(test::kWaitMs)) << "the program did not end";
  // The job may finish the thumbnail it was making when it heard the exit.
  EXPECT_LE(thumbnails(), before + 1) << "the exit made the thumbnails the job had not made";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, TrayProgram, ::testing::Values(WindowManager::kNone, WindowManager::kOpenbox),
                         Name);

}  // namespace
}  // namespace ravelo
