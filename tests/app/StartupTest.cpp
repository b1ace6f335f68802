#include "app/Startboxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QImage>
#include <QString>

#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Zipperthread.h"
#include "foundation/AtomicFile.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/support/Display.h"
#include "tests/support/OwnSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace ravelo {
namespace {

// The boxes of a start that ends at the guard speak the language of the user's settings, and
// both languages when none could be read.
TEST(InstanceRunningMessage, SpeaksTheUsersLanguageOrBoth) {
  struct Case {
    std::string language, running, failed;
  } cases[] = {
      {"", "There is an instance of Ravelo already running!\n\nL'applicativo risulta gi\xC3\xA0 in uso (183)",
       "Ravelo cannot start: Cannot create file \"/r/x\". Permission denied\n\nL'applicativo non pu\xC3\xB2 essere "
       "avviato."},
      {"Italiano", "L'applicativo risulta gi\xC3\xA0 in uso (183)",
       "L'applicativo non pu\xC3\xB2 essere avviato: Impossibile creare il file \"/r/x\". Accesso negato"},
      {"English", "There is an instance of Ravelo already running! (183)",
       "Ravelo cannot start: Cannot create the file \"/r/x\". Access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    if (!c.language.empty()) LoadMessages(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + c.language + ".lng");
    EXPECT_EQ(InstanceRunningMessage(183), c.running);
    EXPECT_EQ(InstanceGuardFailedMessage(FileErrorText("Cannot create file", "/r/x", EACCES)), c.failed);
  }
  FreeMessages();
}

// Runs the built program in a private home under the test display, as a user would start it.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    program_ = std::string(RAVELO_BIN_DIR) + "/Ravelo";
    ::setenv("HOME", home_.Path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_.Path() + "data").c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    // No session bus, as over ssh -X or on a bare X server: the program finds that out itself.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::setenv("PATH", path_.c_str(), 1);
  }

  pid_t Start(const std::string& program) {
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    started_.push_back(pid);
    return pid;
  }

  static bool Running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

  // What a command printed.
  static std::string Output(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char line[64];
      while (std::fgets(line, sizeof line, p)) text += line;
      ::pclose(p);
    }
    return text;
  }

  // The ids of the shown windows of pid whose title matches name, one a line, now.
  static std::string WindowsNow(pid_t pid, const std::string& name) {
    return Output("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '" + name +
                  "' 2>/dev/null");
  }

  // The id of a window of pid whose title matches name, once there is one.
  static std::string WaitForWindow(pid_t pid, const std::string& name) {
    std::string ids;
    test::WaitUntil([&] { return !(ids = WindowsNow(pid, name)).empty(); });
    return ids.substr(0, ids.find('\n'));
  }

  static bool WaitForNoWindow(pid_t pid, const std::string& name) {
    return test::WaitUntil([&] { return WindowsNow(pid, name).empty(); });
  }

  static bool WaitForExit(pid_t pid, int* status = nullptr) {
    return test::WaitUntil([&] { return ::waitpid(pid, status, WNOHANG) == pid; });
  }

  static int Run(const std::string& command) { return std::system(command.c_str()); }

  // Installs the program under a file name into a folder: the program and the data the build
  // ships beside it, nothing else. Returns the program's path.
  std::string Install(const std::string& folder, const std::string& name) {
    std::filesystem::copy(std::string(RAVELO_SOURCE_DIR) + "/data", folder, std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder + "CMakeLists.txt");
    std::filesystem::copy_file(program_, folder + name);
    return folder + name;
  }

  // Clicks at a point of the window, in the window's own coordinates. The program takes its
  // input in the order sent, so the next action needs no pause; only one that goes to another
  // window, or a check of what the click did, waits for its condition.
  static void Click(const std::string& window, int x, int y) {
    EXPECT_EQ(Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                  " click 1"),
              0);
  }

  static void Keys(const std::string& keys) { EXPECT_EQ(Run("xdotool " + keys), 0); }

  // "Esci" and the confirmation; true once the program has ended.
  bool Quit(pid_t pid, const std::string& window) {
    Click(window, 346, 8);
    const std::string question = WaitForWindow(pid, "^Conferma operazione$");
    if (question.empty()) return false;
    Keys("windowfocus --sync " + question + " key Return");
    return WaitForExit(pid);
  }

  // The two catalog tables as the program left them in the capture folder.
  struct SavedCatalog {
    std::unique_ptr<TCatalogTable> screens = CreateScreensTable(), extra = CreateExtraTable();
  };
  static SavedCatalog ReadCatalog(const std::string& folder) {
    const auto format = CreateCatalogFormat();
    SavedCatalog saved;
    saved.screens->LoadFromFileViaFormat(folder + "Screens.dat", format.get());
    saved.extra->LoadFromFileViaFormat(folder + "Extra.dat", format.get());
    return saved;
  }

  // The window as a picture cut to part, once shows holds of it and the next grab agrees (no
  // repaint caught halfway); the last grab when that does not happen within the deadline. The
  // pointer leaves the window first, so that nothing is lit under it.
  QImage PictureOnce(const std::string& window, const QRect& part, const std::function<bool(const QImage&)>& shows) {
    EXPECT_EQ(Run("xdotool mousemove 1200 1000"), 0);
    const std::string file = home_.Path() + "window.png";
    QImage previous, grabbed;
    test::WaitUntil([&] {
      previous = std::exchange(grabbed, QImage());
      if (Run("import -window " + window + " " + file) != 0) return false;
      grabbed = QImage(QString::fromStdString(file)).copy(part).convertToFormat(QImage::Format_RGB32);
      return !grabbed.isNull() && grabbed == previous && shows(grabbed);
    });
    return grabbed;
  }

  // How many pixels of part show capture n's colour (give or take a little: thumbnails are
  // scaled).
  static int PixelsOfCapture(const QImage& picture, const QRect& part, int n) {
    const QColor colour = test::CapturePicture(n, 64, 48).pixelColor(0, 0);
    int count = 0;
    for (int y = part.top(); y <= part.bottom() && y < picture.height(); ++y)
      for (int x = part.left(); x <= part.right() && x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        count += std::abs(c.red() - colour.red()) <= 6 && std::abs(c.green() - colour.green()) <= 6 &&
                 std::abs(c.blue() - colour.blue()) <= 6;
      }
    return count;
  }

  // Settings with thumbnails of 64 pixels (and moreSettings, lines of the same section) and a
  // catalog of count captures in the private home, written by the data module and the capture
  // storage; change runs on the live tables before they are saved.
  void MakeCatalog(int count, const std::function<void()>& change, const std::string& moreSettings = "") {
    home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
                "[Interfaccia]\r\nDimAnteprime=64\r\nPreviewStrategy=TopLeftCorner\r\nCheckVersion=False\r\n"
                "Lingua=Italiano\r\n" + moreSettings);
    auto dc = std::make_unique<TDC>();
    DC = dc.get();
    ProgramSettings.DirectoryCattura = home_.Path() + "data/Ravelo/Screenshots/";
    ProgramSettings.PreviewStrategy = 1;
    ProgramSettings.DimAnteprime = 64;
    test::MakeCaptureCatalog(count);
    change();
    DC->SaveCatalog();
    DC = nullptr;
    ProgramSettings = TProgramSettings{};
    SetUserDataDir("");
  }

  // A catalog of kLargeCatalog rows without files: the start takes a while to read it.
  static constexpr int kLargeCatalog = 200000;
  void MakeLargeCatalog() {
    MakeCatalog(0, [] {
      TzorMemTable& screens = *DC->TblScreens;
      for (int n = 0; n < kLargeCatalog; ++n) {
        screens.Append();
        screens.FieldByName("ImgIndex")->SetAsInteger(n);
        screens.FieldByName("Path")->SetAsString(ScreensFolder() + CaptureFileName(n) + ".bmp");
        screens.Post();
      }
    });
  }

  // The program started on a catalog of kLargeCatalog rows and its main window, with Ctrl+F8
  // pressed as soon as the window shows, while the catalog is still being read; no window when
  // none showed.
  std::pair<pid_t, std::string> CaptureWhileTheLargeCatalogLoads() {
    MakeLargeCatalog();
    const pid_t program = Start(program_);
    const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
    if (!window.empty()) Keys("key ctrl+F8");
    return {program, window};
  }

  test::TempDir home_;
  std::string program_;
  std::vector<pid_t> started_;
  const std::string path_ = std::getenv("PATH");
};

// Without an X display either program says what it needs and how to give it one, in the user's
// language, and ends with a status that says it failed, whether DISPLAY is unset or names a
// display that does not answer.
TEST_F(StartupTest, WithoutAnXDisplayItSaysSoAndFails) {
  const std::string quembi = std::string(RAVELO_BIN_DIR) + "/Quembi/Quembi";
  struct Case {
    std::string command, says;
  };
  const Case cases[] = {
      {"'" + program_ + "'", "Ravelo ha bisogno di un display X"},  // no language chosen yet
      {"'" + quembi + "' English", "Quembi needs an X display"},
      {"'" + quembi + "' Italiano", "Quembi ha bisogno di un display X"},
  };
  for (const Case& c : cases)
    for (const char* display : {"-u DISPLAY", "DISPLAY=:7359"}) {
      SCOPED_TRACE(c.command + " " + display);
      const std::string output = Output("timeout 60 env -u QT_QPA_PLATFORM " + std::string(display) + " " +
                                        c.command + " 2>&1; echo \"exit $?\"");
      EXPECT_NE(output.find(c.says), std::string::npos) << output;
      EXPECT_NE(output.find("xvfb-run -a"), std::string::npos) << output;
      EXPECT_NE(output.find("\nexit 1\n"), std::string::npos) << output;
    }
}

TEST_F(StartupTest, OnlyOneInstancePerExecutableName) {
  const pid_t first = Start(program_);
  ASSERT_FALSE(WaitForWindow(first, "^Ravelo 1.5.8$").empty());

  // A second start shows the error box, and ends once it is confirmed.
  const pid_t second = Start(program_);
  const std::string box = WaitForWindow(second, "^Ravelo - Errore$");
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(std::system(("xdotool windowfocus --sync " + box + " key Return").c_str()), 0);
  EXPECT_TRUE(WaitForExit(second));
  EXPECT_TRUE(Running(first));

  // The same program under another file name runs beside it.
  const pid_t other = Start(Install(home_.Path() + "copy/", "RaveloCopy"));
  EXPECT_FALSE(WaitForWindow(other, "^Ravelo 1.5.8$").empty());

  // A killed instance leaves no stale guard behind.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  const pid_t again = Start(program_);
  EXPECT_FALSE(WaitForWindow(again, "^Ravelo 1.5.8$").empty());
  EXPECT_TRUE(Running(again));
}

// The program on a catalog of 1,000 captures written by the data module and the capture storage:
// a click shows a capture, the strip pages, metadata typed into the panel is stored, and closing
// saves the catalog, which the next start shows again as it was.
TEST_F(StartupTest, WorksACatalogOfAThousandCaptures) {
  const std::string data = home_.Path() + "data/";
  MakeCatalog(1000, [] {});
  const std::string folder = data + "Ravelo/Screenshots/";
  const QRect strip(0, 98, 185, 370);

  const pid_t first = Start(program_);
  const std::string window = WaitForWindow(first, "^Ravelo 1.5.8$");
  ASSERT_FALSE(window.empty());
  const auto firstPage = [](const QImage& picture) {
    for (int n = 0; n < 5; ++n)
      if (PixelsOfCapture(picture, QRect(0, n * 74, picture.width(), 74), n) < 500) return false;
    return true;
  };
  const QImage before = PictureOnce(window, strip, firstPage);
  ASSERT_TRUE(firstPage(before)) << "the strip does not show the thumbnails of captures 0 to 4";

  // Rows of 74 pixels below the strip's title bar: the third row is capture 2.
  Click(window, 150, 98 + 2 * 74 + 37);
  Keys("key Next");                       // the strip pages by six: capture 6 is now the top row
  Click(window, 150, 98 + 74 + 37);       // capture 7
  Keys("key Down");                       // capture 8
  Click(window, 440, 418);                // the keys field
  Keys("type --delay 20 'alfa beta'");
  Click(window, 765, 442);                // "Aggiorna"
  ASSERT_TRUE(Quit(first, window));

  const SavedCatalog saved = ReadCatalog(folder);
  EXPECT_EQ(saved.screens->RecordCount(), 1000);
  TCatalogTable& extra = *saved.extra;
  for (int n : {2, 7, 8}) EXPECT_TRUE(extra.Locate("ImgIndex", TVariant(n), 0)) << "capture " << n << " was shown";
  EXPECT_FALSE(extra.Locate("ImgIndex", TVariant(3), 0));
  ASSERT_TRUE(extra.Locate("ImgIndex", TVariant(8), 0));
  EXPECT_EQ(extra.FieldByName("Keys")->AsString(), "alfa beta");

  const pid_t again = Start(program_);
  const std::string reopened = WaitForWindow(again, "^Ravelo 1.5.8$");
  ASSERT_FALSE(reopened.empty());
  EXPECT_EQ(PictureOnce(reopened, strip, [&before](const QImage& picture) { return picture == before; }), before)
      << "the strip does not show the same page after a restart";
}

namespace fs = std::filesystem;

// The program installed into a folder of the test's own.
class InstalledProgramTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    if (IsSkipped()) return;
    if (::geteuid() == 0 && !CanDropFileCapabilities())
      GTEST_SKIP() << "running as root without CAP_SETPCAP: file permissions cannot be made to bind";
    folder_ = home_.Path() + "installed/";
    program_ = Install(folder_, "Ravelo");
  }

  void TearDown() override {
    StartupTest::TearDown();
    if (!folder_.empty()) SetWritable(folder_, true);  // so that the temporary folder can go
  }

  // Root bypasses file permissions through two capabilities: a child that drops them from its
  // bounding set runs the program as any other user would.
  static bool DropFileCapabilities() {
    return ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
  }

  static bool CanDropFileCapabilities() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(DropFileCapabilities() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Starts the program so that file permissions bind, also for a test that runs as root.
  pid_t StartBound() {
    char* argv[] = {program_.data(), nullptr};
    const bool root = ::geteuid() == 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (root && !DropFileCapabilities()) ::_exit(127);
      ::execve(argv[0], argv, environ);
      ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    started_.push_back(pid);
    return pid;
  }

  static void SetWritable(const std::string& folder, bool writable) {
    const auto mode = [writable](const fs::path& path) {
      const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
      fs::permissions(path, writable ? fs::perms::owner_write : write,
                      writable ? fs::perm_options::add : fs::perm_options::remove);
    };
    mode(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) mode(entry.path());
  }

  // The entries of one listing that the other lacks.
  static std::vector<std::string> Differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
  }

  // Every entry below the folder with its size and time of change, sorted.
  static std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      entries.push_back(entry.path().string() + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  // Starts the program so that file permissions bind, answers the box titled as boxTitle that
  // the start shows, and quits; says which of it did not happen.
  ::testing::AssertionResult StartToldAndQuit(const std::string& boxTitle) {
    const pid_t program = StartBound();
    const std::string box = WaitForWindow(program, boxTitle);
    if (box.empty()) return ::testing::AssertionFailure() << "is not told at start";
    Keys("windowfocus --sync " + box + " key Return");
    if (!WaitForNoWindow(program, "Errore")) return ::testing::AssertionFailure() << "the box stayed";
    const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
    if (window.empty()) return ::testing::AssertionFailure() << "no main window showed";
    if (!Quit(program, window)) return ::testing::AssertionFailure() << "Esci did not end the program";
    return ::testing::AssertionSuccess();
  }

  static bool WaitForFile(const std::string& path) {
    return test::WaitUntil([&] { return fs::exists(path); });
  }

  std::string folder_;
};

// A start whose main window cannot be built (its language file cannot be read) shows the
// error box and ends with an error; the next start runs.
TEST_F(InstalledProgramTest, AFailedStartShowsTheErrorBoxAndEndsWithAnError) {
  const std::string language = folder_ + "Langs/Italiano.lng";
  fs::permissions(language, fs::perms::none);
  const pid_t failed = StartBound();
  const std::string box = WaitForWindow(failed, "Errore$");
  ASSERT_FALSE(box.empty()) << "no error box";
  EXPECT_EQ(Run("xdotool windowfocus --sync " + box + " key Return"), 0);
  int status = 0;
  ASSERT_TRUE(WaitForExit(failed, &status));
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 0);

  fs::permissions(language, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const pid_t again = StartBound();
  EXPECT_FALSE(WaitForWindow(again, "^Ravelo 1.5.8$").empty());
}

// A settings file the user cannot read (root's, made by a run with sudo) or a link loop at its
// name: the start tells it, names the file, and uses the defaults; quitting leaves the file as
// it was, byte for byte, and the loop a loop.
TEST_F(InstalledProgramTest, ASettingsFileThatCannotBeReadIsToldAndKept) {
  const std::string settings = "[Interfaccia]\r\nLingua=English\r\nCheckVersion=False\r\n[EMail]\r\n"
                               "Mittente=anna@prova.it\r\nServerSMTP=smtp.prova.it\r\n";
  const std::string file = home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini", settings);
  fs::permissions(file, fs::perms::none);
  // Quit in Italian: the language of the file is not read.
  ASSERT_TRUE(StartToldAndQuit("^Ravelo 1.5.8 - Errore$")) << "the settings file that cannot be read";
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_EQ(home_.Read("data/Ravelo/Config/Morvanta/Ravelo.ini"), settings);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read);

  fs::remove(file);
  fs::create_symlink("Ravelo.ini", file);
  ASSERT_TRUE(StartToldAndQuit("^Ravelo 1.5.8 - Errore$")) << "the settings file that is a link loop";
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), "Ravelo.ini");
}

// A user data folder the user may not write, whose folder of temporary files is gone: the start
// names that folder, and captures and settings are saved all the same, Esci saying nothing.
TEST_F(InstalledProgramTest, AFolderOfTemporaryFilesThatCannotBeMadeIsToldAndSavesStillWork) {
  const std::string data = home_.Path() + "data/Ravelo/";
  const std::string settings = "[Interfaccia]\r\nCheckVersion=False\r\nLingua=Italiano\r\n";
  home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini", settings);
  const pid_t first = StartBound();
  const std::string window = WaitForWindow(first, "^Ravelo 1.5.8$");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Quit(first, window));
  home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini", settings);
  fs::remove_all(data + "Temporanei");
  fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const pid_t second = StartBound();
  const std::string box = WaitForWindow(second, "Errore$");
  ASSERT_FALSE(box.empty()) << "the folder is not told";
  Keys("windowfocus --sync " + box + " key Return");
  ASSERT_TRUE(WaitForNoWindow(second, "Errore$"));
  const std::string again = WaitForWindow(second, "^Ravelo 1.5.8$");
  ASSERT_FALSE(again.empty());
  Keys("key ctrl+F8");
  EXPECT_TRUE(WaitForFile(data + "Screenshots/Capture_0.bmp")) << "the capture was not saved";
  EXPECT_TRUE(Quit(second, again)) << "Esci did not end the program";
  fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_NE(home_.Read("data/Ravelo/Config/Morvanta/Ravelo.ini"), settings) << "the settings were not saved";
  EXPECT_FALSE(fs::exists(data + "Temporanei"));
}

// The catalog's files the user cannot read (no read permission; another user's, private): the
// start names each, its repair and a capture write nothing, and Esci leaves both files as they
// were, byte for byte, with every title and key in them.
TEST_F(InstalledProgramTest, ACatalogThatCannotBeReadIsToldAndKeptWhole) {
  MakeCatalog(3, [] { test::SetCaptureMetadata(0, "Titolo2", "", "kappa2"); });
  const std::string folder = home_.Path() + "data/Ravelo/Screenshots/";
  const std::vector<std::string> files = {folder + "Screens.dat", folder + "Extra.dat"};
  const auto bytesOf = [&files] {
    std::vector<std::string> bytes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(ReadWholeFile(files[i], bytes[i])) << files[i];
    return bytes;
  };
  const std::vector<std::string> before = bytesOf();
  const struct {
    const char* what;
    fs::perms mode;
    bool anotherUsers;
  } cases[] = {{"no read permission", fs::perms::none, false},
               {"another user's", fs::perms::owner_read | fs::perms::owner_write, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool made = true;
    for (const std::string& file : files) {
      fs::permissions(file, c.mode);
      made = made && (!c.anotherUsers || ::chown(file.c_str(), 65534, 65534) == 0);
    }
    if (made) {
      const pid_t program = StartBound();
      for (const std::string& file : files) {
        const std::string box = WaitForWindow(program, "Errore$");
        ASSERT_FALSE(box.empty()) << file << " is not told";
        Keys("windowfocus --sync " + box + " key Return");
        ASSERT_TRUE(test::WaitUntil([&] { return WindowsNow(program, "Errore$").find(box) == std::string::npos; }));
      }
      const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
      ASSERT_FALSE(window.empty());
      Keys("key ctrl+F8");
      const std::string refused = WaitForWindow(program, "Errore$");
      ASSERT_FALSE(refused.empty()) << "the capture is not refused";
      Keys("windowfocus --sync " + refused + " key Return");
      ASSERT_TRUE(WaitForNoWindow(program, "Errore$"));
      ASSERT_TRUE(Quit(program, window));
    }
    for (const std::string& file : files) {
      ASSERT_EQ(::chown(file.c_str(), ::geteuid(), ::getegid()), 0);
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(bytesOf(), before);
    EXPECT_FALSE(fs::exists(folder + "Capture_3.bmp")) << "a capture was stored";
  }
}

// Start, capture, edit, quit and restart: the program writes only into the user data folder,
// and works with its own folder read-only.
TEST_F(InstalledProgramTest, MainRoadWritesNothingBesideTheProgram) {
  const std::vector<std::string> shipped = Listing(folder_);
  const std::string data = home_.Path() + "data/Ravelo/";
  const std::string settings = "[Interfaccia]\r\nDimAnteprime=64\r\nCheckVersion=False\r\nLingua=Italiano\r\n";
  home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini", settings);
  // What an interrupted write of an earlier run left goes at the start, also under the names of
  // earlier versions beside the catalog's files; nothing else does, whatever its name.
  const std::vector<std::string> leftovers = {
      home_.Write("data/Ravelo/Screenshots/Capture_4.bmp.tmpAb12Cd", "half a picture"),
      home_.Write("data/Ravelo/Screenshots/Capture_5.bmp.ravelo-tmp-Ab12Cd", "half a picture"),
      home_.Write("data/Ravelo/Templates/Nota.scl.ravelo-tmp-Qw3Er4", "half a template")};
  const std::vector<std::string> users = {home_.Write("data/Ravelo/Screenshots/Notes.txt.tmp", "the user's"),
                                          home_.Write("data/Ravelo/Screenshots/notes.tmpAbC123", "the user's"),
                                          home_.Write("data/Ravelo/Templates/draft.tmpQwErTy", "the user's")};
  // An export of an earlier run killed while it wrote into a folder of the user's.
  fs::create_directories(home_.Path() + "Esportazioni");
  const pid_t exporting = ::fork();
  if (exporting == 0) {
    SetTemporaryFileJournal(data + "Temporanei/");
    TAtomicFileWriter writer(home_.Path() + "Esportazioni/s20.PNG");
    writer.Write("half a picture");
    ::raise(SIGKILL);
  }
  ASSERT_EQ(::waitpid(exporting, nullptr, 0), exporting);
  const auto exportLeftovers = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(home_.Path() + "Esportazioni"))
      n += IsAtomicWriteLeftover(entry.path().filename().string());
    return n;
  };
  ASSERT_EQ(exportLeftovers(), 1);

  const pid_t first = Start(program_);
  const std::string window = WaitForWindow(first, "^Ravelo 1.5.8$");
  ASSERT_FALSE(window.empty());
  Keys("key ctrl+F8");
  ASSERT_TRUE(WaitForFile(data + "Screenshots/Capture_0.bmp"));
  ASSERT_TRUE(Quit(first, window));
  EXPECT_EQ(Differences(Listing(folder_), shipped), std::vector<std::string>{}) << "written beside the program";
  for (const std::string& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : users) EXPECT_EQ(home_.Read(path.substr(home_.Path().size())), "the user's") << path;
  EXPECT_EQ(exportLeftovers(), 0) << "the export's temporary file outlived a restart";

  SetWritable(folder_, false);
  const pid_t second = StartBound();
  const std::string installed = WaitForWindow(second, "^Ravelo 1.5.8$");
  ASSERT_FALSE(installed.empty());
  Keys("key ctrl+F8");
  ASSERT_TRUE(WaitForFile(data + "Screenshots/Capture_1.bmp"));
  Click(installed, 150, 98 + 37);  // capture 0
  Click(installed, 440, 418);      // its keys
  Keys("type --delay 20 'alfa beta'");
  Click(installed, 765, 442);      // "Aggiorna"
  Click(installed, 34, 46);        // "Opzioni"
  const std::string dialog = WaitForWindow(second, "^Impostazioni$");
  ASSERT_FALSE(dialog.empty());
  Keys("windowfocus --sync " + dialog + " key Return");
  ASSERT_TRUE(WaitForNoWindow(second, "^Impostazioni$")) << "the settings dialog stayed open";
  EXPECT_EQ(WindowsNow(second, "Errore"), "");
  ASSERT_TRUE(Quit(second, installed));
  EXPECT_NE(home_.Read("data/Ravelo/Config/Morvanta/Ravelo.ini"), settings) << "the settings were not stored";

  const pid_t third = StartBound();
  const std::string again = WaitForWindow(third, "^Ravelo 1.5.8$");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(WindowsNow(third, "Errore"), "");
  ASSERT_TRUE(Quit(third, again));
  SetWritable(folder_, true);
  EXPECT_EQ(Differences(Listing(folder_), shipped), std::vector<std::string>{});

  const SavedCatalog saved = ReadCatalog(data + "Screenshots/");
  EXPECT_EQ(saved.screens->RecordCount(), 2);
  ASSERT_TRUE(saved.extra->Locate("ImgIndex", TVariant(0), 0));
  EXPECT_EQ(saved.extra->FieldByName("Keys")->AsString(), "alfa beta");
}

// A restore whose files were moved in when the last run ended: the start loads the restored
// catalog, makes its thumbnails and removes the journal.
TEST_F(StartupTest, StartFinishesARestoreTheLastRunLeft) {
  MakeCatalog(3, [] {});
  home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
              "[Interfaccia]\r\nDimAnteprime=64\r\nPreviewStrategy=TopLeftCorner\r\nCheckVersion=False\r\n"
              "Lingua=Italiano\r\nCloseOnDone=True\r\n");
  const std::string folder = home_.Path() + "data/Ravelo/Screenshots/";
  const std::string third = home_.Read("data/Ravelo/Screenshots/Capture_2.bmp");
  const std::string thumbnail = home_.Read("data/Ravelo/Screenshots/Thumbs/Thumb2.tmb");
  const std::string archive = home_.Write(
      "zip.py", "import zipfile\nz = zipfile.ZipFile('" + home_.Path() + "a.rvl', 'w')\n"
                "z.write('" + folder + "Capture_2.bmp', 'Capture_0.bmp')\n"
                "z.write('" + folder + "Screens.dat', 'Screens.dat')\nz.comment = b'Ravelo'\nz.close()\n");
  ASSERT_EQ(Run("/usr/bin/python3 " + archive), 0);
  const pid_t restoring = ::fork();
  if (restoring == 0) {
    try {
      ExtractArchive(home_.Path() + "a.rvl", folder, "Ravelo", kMaxArchiveEntrySize, [](int) {});
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(restoring, &status, 0), restoring);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string staging = ExtractionStagingFolder(folder);
  ASSERT_TRUE(std::filesystem::exists(staging));

  const pid_t program = Start(program_);
  ASSERT_FALSE(WaitForWindow(program, "^Ravelo 1.5.8$").empty());
  // The captures the archive does not hold are set aside, not taken into the restored catalog,
  // and named.
  const std::string box = WaitForWindow(program, "^Ravelo 1.5.8 - File messi da parte$");
  ASSERT_FALSE(box.empty()) << "the captures set aside are not named";
  Keys("windowfocus --sync " + box + " key Return");
  EXPECT_TRUE(test::WaitUntil([&] { return !std::filesystem::exists(staging); })) << "the restore was not finished";
  for (const char* aside : {"Capture_1.bmp", "Capture_2.bmp"}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "Recovered/" + aside)) << aside;
    EXPECT_FALSE(std::filesystem::exists(folder + aside)) << aside;
  }
  EXPECT_EQ(home_.Read("data/Ravelo/Screenshots/Capture_0.bmp"), third);
  EXPECT_EQ(home_.Read("data/Ravelo/Screenshots/Thumbs/Thumb0.tmb"), thumbnail) << "the thumbnail of the restored picture";
  EXPECT_EQ(WindowsNow(program, "Errore"), "");
}

// Files put at a capture's name while the program was stopped: a copy of a BMP under a PNG's
// name is taken in as a BMP capture, a file that is no picture goes into "Recovered/" and the
// start names it in a box; nothing is removed.
TEST_F(StartupTest, AFileAtACapturesNameIsTakenInOrSetAsideNeverRemoved) {
  MakeCatalog(2, [] {});
  const std::string folder = home_.Path() + "data/Ravelo/Screenshots/";
  const std::string picture = home_.Read("data/Ravelo/Screenshots/Capture_1.bmp");
  std::filesystem::copy_file(folder + "Capture_1.bmp", folder + "Capture_61.png");
  home_.Write("data/Ravelo/Screenshots/Capture_62.bmp", "appunti, non un'immagine");

  const pid_t program = Start(program_);
  const std::string box = WaitForWindow(program, "^Ravelo 1.5.8 - File messi da parte$");
  ASSERT_FALSE(box.empty()) << "the files set aside are not named";
  EXPECT_EQ(home_.Read("data/Ravelo/Screenshots/Capture_61.bmp"), picture);
  EXPECT_FALSE(std::filesystem::exists(folder + "Capture_61.png"));
  EXPECT_EQ(home_.Read("data/Ravelo/Screenshots/Recovered/Capture_62.bmp"), "appunti, non un'immagine");
  EXPECT_FALSE(std::filesystem::exists(folder + "Capture_62.bmp"));
  Keys("windowfocus --sync " + box + " key Return");
  EXPECT_TRUE(WaitForNoWindow(program, "^Ravelo 1.5.8 - File messi da parte$"));
  const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Quit(program, window));

  const SavedCatalog saved = ReadCatalog(folder);
  EXPECT_EQ(saved.screens->RecordCount(), 3);
  ASSERT_TRUE(saved.screens->Locate("ImgIndex", TVariant(61), 0));
  EXPECT_EQ(saved.screens->FieldByName("Path")->AsString(), folder + "Capture_61.bmp");
}

// The catalog's journal the start cannot read (no read permission, a link planted to a file of
// the user's): the start names it, and Esci keeps it, and the file a link names, as they were.
TEST_F(InstalledProgramTest, AJournalThatCannotBeReadIsToldAndKept) {
  MakeCatalog(3, [] {});
  const std::string journal = home_.Path() + "data/Ravelo/Screenshots/Screens.jrn";
  const std::string bashrc = home_.Write("bashrc", "export EDITOR=vi\n");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "no read permission");
    if (link) {
      ASSERT_EQ(::symlink(bashrc.c_str(), journal.c_str()), 0);
    } else {
      home_.Write("data/Ravelo/Screenshots/Screens.jrn", "Ravelo journal 3 1 2\nD 1\n");
      fs::permissions(journal, fs::perms::none);
    }
    ASSERT_TRUE(StartToldAndQuit("Errore$")) << "the journal";
    if (link) {
      EXPECT_TRUE(fs::is_symlink(journal));
      EXPECT_EQ(home_.Read("bashrc"), "export EDITOR=vi\n");
    } else {
      ASSERT_TRUE(fs::exists(journal)) << "the journal was removed";
      fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(home_.Read("data/Ravelo/Screenshots/Screens.jrn"), "Ravelo journal 3 1 2\nD 1\n");
    }
    fs::remove(journal);
  }
}

// A link planted at the catalog's table while the program runs, to a file of the user's: the
// next capture is refused with a box, and the file and the link stay as they were.
TEST_F(StartupTest, ALinkPlantedAtTheCatalogWhileTheProgramRunsIsRefusedAndKept) {
  MakeCatalog(3, [] {});
  const std::string table = home_.Path() + "data/Ravelo/Screenshots/Screens.dat";
  const std::string profile = home_.Write("profile", "umask 022\n");
  const pid_t program = Start(program_);
  ASSERT_FALSE(WaitForWindow(program, "^Ravelo 1.5.8$").empty());
  fs::remove(table);
  fs::create_symlink(profile, table);
  Keys("key ctrl+F8");
  EXPECT_FALSE(WaitForWindow(program, "Errore$").empty()) << "the capture was not refused";
  EXPECT_TRUE(fs::is_symlink(table));
  EXPECT_EQ(home_.Read("profile"), "umask 022\n");
}

// A settings file saved by a Windows editor, as UTF-16 or as UTF-8 behind a byte-order mark: the
// program reads it, and a start and Esci write it back in the same encoding.
TEST_F(StartupTest, ASettingsFileInAnotherEncodingIsReadAndWrittenBackInIt) {
  MakeCatalog(1, [] {});
  const std::u16string text = u"[Interfaccia]\r\nDimAnteprime=64\r\nCheckVersion=False\r\nLingua=Italiano\r\n"
                              u"[EMail]\r\nMittente=niccol\u00F2@prova.it\r\n";
  const QString written = QString::fromStdU16String(text);
  const struct {
    const char* what;
    std::function<std::string(const QString&)> encode;
    std::function<QString(const std::string&)> decode;  // a null string when the bytes are not whole
  } cases[] = {
      {"UTF-16",
       [](const QString& t) {
         return std::string("\xFF\xFE") + std::string(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
       },
       [](const std::string& bytes) {
         if (!bytes.starts_with("\xFF\xFE") || bytes.size() % 2 != 0) return QString();
         const QString t = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                              static_cast<qsizetype>(bytes.size() / 2 - 1));
         // Eight-bit lines read as UTF-16 become ideographs.
         return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x2000; }) ? t : QString();
       }},
      {"UTF-8 behind a mark", [](const QString& t) { return "\xEF\xBB\xBF" + t.toStdString(); },
       [](const std::string& bytes) {
         return bytes.starts_with("\xEF\xBB\xBF") ? QString::fromStdString(bytes.substr(3)) : QString();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini", c.encode(written));
    const pid_t program = Start(program_);
    const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Quit(program, window));
    const QString back = c.decode(home_.Read("data/Ravelo/Config/Morvanta/Ravelo.ini"));
    EXPECT_FALSE(back.isNull()) << "not written back in its encoding";
    EXPECT_TRUE(back.contains(QString::fromUtf8("Mittente=niccol\xC3\xB2@prova.it"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("CheckVersion=False"))) << back.toStdString();
  }
}

// A start in a session without a bus starts none: the system's bus library would run
// "dbus-launch" for it, and the one on the path here tells that it ran.
TEST_F(StartupTest, AStartWithoutASessionBusStartsNone) {
  const std::string launched = home_.Path() + "launched";
  const std::string launcher = home_.Write("bin/dbus-launch", "#!/bin/sh\ntouch '" + launched + "'\nexit 1\n");
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  ::setenv("PATH", (home_.Path() + "bin:" + path_).c_str(), 1);

  const pid_t program = Start(program_);
  // The window is made with its menu bar and notification-area icon, which ask for the bus.
  const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
  ASSERT_FALSE(window.empty()) << "the start never showed its window";
  EXPECT_FALSE(std::filesystem::exists(launched)) << "a session bus was started";
  ASSERT_TRUE(Quit(program, window));
}

// Settings out of every range: the program starts as with sane ones, and a capture folder it
// cannot use (relative, too long, or where no file can be made) gives way to the default one
// (not to the folder it was started from, nor to a folder cut from the long one), which the
// start tells in a box.
TEST_F(StartupTest, OutOfRangeSettingsStartAsUsual) {
  const std::string data = home_.Path() + "data/Ravelo/";
  const std::string startedIn = home_.Path() + "cwd/";
  std::filesystem::create_directories(startedIn);
  std::string longFolder = home_.Path() + "long";  // 5,012 characters of short names
  while (longFolder.size() < 5012) longFolder += "/cartella";
  longFolder.resize(5012);
  for (const std::string& folder : {std::string("0"), "/" + std::string(5000, 'c'), longFolder,
                                    std::string("/proc/Ravelo/Catture")}) {
    SCOPED_TRACE(folder.substr(0, 20));
    home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
                "[Interfaccia]\r\nDimAnteprime=2147483647\r\nLimiteUndo=-5\r\nCheckVersion=False\r\n"
                "Lingua=Italiano\r\n[GestioneCattura]\r\nDelayCattura=-100\r\nDirectoryCattura=" + folder + "\r\n");
    std::filesystem::remove_all(data + "Screenshots");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions, startedIn.c_str());
    char* argv[] = {program_.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ), 0);
    ::posix_spawn_file_actions_destroy(&actions);
    started_.push_back(pid);
    const std::string window = WaitForWindow(pid, "^Ravelo 1.5.8$");
    ASSERT_FALSE(window.empty()) << "no main window";
    // A value too long to be read back whole counts as not stored, as if the folder was not set.
    if (folder.size() <= TIniFile::kMaxValueLength) {
      const std::string box = WaitForWindow(pid, "^Ravelo 1.5.8 - Errore$");
      ASSERT_FALSE(box.empty()) << "the unusable capture folder is not told";
      Keys("windowfocus --sync " + box + " key Return");
      ASSERT_TRUE(WaitForNoWindow(pid, "Errore"));
    }
    Keys("key ctrl+F8");
    const std::string capture = data + "Screenshots/Capture_0.bmp";
    EXPECT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(capture); }))
        << "the capture is not in the default folder";
    EXPECT_EQ(WindowsNow(pid, "Errore"), "");
    EXPECT_TRUE(std::filesystem::is_empty(startedIn)) << "written into the folder it was started from";
    EXPECT_FALSE(std::filesystem::exists(home_.Path() + "long")) << "a folder cut from the long one was made";
    ASSERT_TRUE(Quit(pid, window));
  }
}

// A second start that cannot make its single-instance lock (the runtime folder cannot be
// written) says so and ends with an error; it does not claim that the program runs.
TEST_F(StartupTest, ALockThatCannotBeMadeIsToldNotTakenForARunningProgram) {
  ::setenv("XDG_RUNTIME_DIR", "/sys", 1);  // a folder no one may create files in, root included
  const pid_t program = Start(program_);
  const std::string box = WaitForWindow(program, "^Ravelo - Errore$");
  ASSERT_FALSE(box.empty()) << "no box";
  EXPECT_EQ(WindowsNow(program, "^Ravelo 1.5.8$"), "") << "started without its lock";
  Keys("windowfocus --sync " + box + " key Return");
  int status = 0;
  ASSERT_TRUE(WaitForExit(program, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// Capture files the start's repair sets aside, 120 of them: the box that names them fits the
// screen, its button on it.
TEST_F(StartupTest, TheRepairsBoxFitsTheScreen) {
  MakeCatalog(1, [] {});
  for (int n = 100; n < 220; ++n) home_.Write("data/Ravelo/Screenshots/Capture_" + std::to_string(n) + ".bmp", "a note");
  const pid_t program = Start(program_);
  const std::string box = WaitForWindow(program, "^Ravelo 1.5.8 - File messi da parte$");
  ASSERT_FALSE(box.empty()) << "the files set aside are not named";
  int x = -1, y = -1, width = 0, height = 0, screenWidth = 0, screenHeight = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getdisplaygeometry").c_str(), "%d %d", &screenWidth, &screenHeight), 2);
  ASSERT_TRUE(test::WaitUntil([&] {
    return std::sscanf(Output("xdotool getwindowgeometry --shell " + box).c_str(),
                       "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height) == 4 &&
           width > 0;
  }));
  EXPECT_TRUE(QRect(0, 0, screenWidth, screenHeight).contains(QRect(x, y, width, height)))
      << x << "," << y << " " << width << "x" << height << " on " << screenWidth << "x" << screenHeight;
  Keys("windowfocus --sync " + box + " key Return");
  EXPECT_TRUE(WaitForNoWindow(program, "File messi da parte"));
  // The list of files not told yet goes only once the box is closed, a moment after its window.
  const std::string recovered = home_.Path() + "data/Ravelo/Screenshots/Recovered";
  const auto entries = [&] { return std::distance(fs::directory_iterator(recovered), fs::directory_iterator()); };
  EXPECT_TRUE(test::WaitUntil([&] { return entries() == 120; })) << entries() << " entries in Recovered, not the 120 set aside";
}

// A capture folder on a full disk: the repair still names what it moved, and that the catalog
// with the capture it took in could not be saved. A small file system of its own is mounted for
// the folder, which needs root.
TEST_F(StartupTest, OnAFullDiskTheRepairsBoxStillNamesWhatWasMoved) {
  const std::string captures = home_.Path() + "full/";
  fs::create_directories(captures);
  if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=128k tmpfs " + captures + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "a full disk needs a small file system of its own, which only root can mount";
  struct Unmount {
    std::string folder;
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{captures};
  MakeCatalog(1, [] {});
  home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
              "[Interfaccia]\r\nCheckVersion=False\r\nLingua=Italiano\r\n[GestioneCattura]\r\nDirectoryCattura=" +
                  captures + "\r\n");
  fs::copy_file(home_.Path() + "data/Ravelo/Screenshots/Screens.dat", captures + "Screens.dat");
  fs::copy_file(home_.Path() + "data/Ravelo/Screenshots/Capture_0.bmp", captures + "Capture_3.bmp");
  home_.Write("full/Capture_2.bmp", "appunti, non un'immagine");
  fs::create_directories(captures + "Recovered");
  {
    std::ofstream filler(captures + "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  const std::string screens = home_.Read("full/Screens.dat");

  const pid_t program = Start(program_);
  const std::string box = WaitForWindow(program, "^Ravelo 1.5.8 - File messi da parte$");
  ASSERT_FALSE(box.empty()) << "what the repair did is not told";
  EXPECT_EQ(home_.Read("full/Recovered/Capture_2.bmp"), "appunti, non un'immagine");
  EXPECT_EQ(home_.Read("full/Screens.dat"), screens) << "the catalog that could not be saved is whole";
  Keys("windowfocus --sync " + box + " key Return");
  EXPECT_TRUE(WaitForNoWindow(program, "File messi da parte"));
}

// A capture by hot key as soon as the window is up, while the start is still reading a catalog
// large enough to take a while: the capture waits for the catalog and is stored after the
// captures there were, and closing keeps old and new.
TEST_F(StartupTest, AHotKeyCaptureWhileTheCatalogLoadsJoinsIt) {
  constexpr int kCount = kLargeCatalog;
  const std::string folder = home_.Path() + "data/Ravelo/Screenshots/";
  const auto [program, window] = CaptureWhileTheLargeCatalogLoads();
  ASSERT_FALSE(window.empty());
  const std::string capture = folder + CaptureFileName(kCount) + ".bmp";
  EXPECT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(capture); })) << "the capture was lost";
  ASSERT_TRUE(Quit(program, window));

  const SavedCatalog saved = ReadCatalog(folder);
  EXPECT_EQ(saved.screens->RecordCount(), kCount + 1);
  for (int n : {0, kCount - 1, kCount}) EXPECT_TRUE(saved.screens->Locate("ImgIndex", TVariant(n), 0)) << "capture " << n;
}

// "Esci" clicked at once after a hot key pressed while the catalog loads ends the program once it
// is confirmed, whether the capture the key started was stored or not: the capture and the exit
// are run from the program's main loop, as they are once the catalog is in.
TEST_F(StartupTest, AnExitRightAfterAHotKeyCaptureWhileTheCatalogLoadsEndsTheProgram) {
  constexpr int kCount = kLargeCatalog;
  const std::string folder = home_.Path() + "data/Ravelo/Screenshots/";
  const auto [program, window] = CaptureWhileTheLargeCatalogLoads();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Quit(program, window)) << "the program did not end";

  const SavedCatalog saved = ReadCatalog(folder);
  const bool stored = std::filesystem::exists(folder + CaptureFileName(kCount) + ".bmp");
  EXPECT_EQ(saved.screens->RecordCount(), kCount + (stored ? 1 : 0));
  EXPECT_EQ(saved.screens->Locate("ImgIndex", TVariant(kCount), 0), stored);
}

// Captures whose files cannot be shown, clicked in the strip: each click shows the error box,
// and the program goes on once it is closed (closing it activates the window, which rebuilds
// the strip under the row that was clicked).
TEST_F(StartupTest, AClickOnACaptureThatCannotBeShownShowsTheError) {
  MakeCatalog(3, [] {
    test::ReplaceCaptureFile(1, "not a picture at all");
    test::ReplaceCaptureFile(2, test::PngHeaderOnly(65535, 65535));
  });

  const pid_t program = Start(program_);
  const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
  ASSERT_FALSE(window.empty());
  for (int n : {1, 2, 1}) {
    Click(window, 150, 98 + n * 74 + 37);
    const std::string box = WaitForWindow(program, "^Ravelo 1.5.8 - Errore$");
    ASSERT_FALSE(box.empty()) << "capture " << n;
    Keys("windowfocus --sync " + box + " key Return");
    ASSERT_TRUE(WaitForNoWindow(program, "^Ravelo 1.5.8 - Errore$")) << "the error box of capture " << n << " stayed";
    ASSERT_TRUE(Running(program)) << "capture " << n;
  }
  Click(window, 150, 98 + 37);
  const QRect viewer(255, 100, 450, 250);
  const auto showsCapture0 = [](const QImage& picture) { return PixelsOfCapture(picture, picture.rect(), 0) > 2000; };
  EXPECT_TRUE(showsCapture0(PictureOnce(window, viewer, showsCapture0))) << "capture 0 is not shown";
  EXPECT_TRUE(Running(program));
}


// Ended from outside (SIGTERM, as a logout sends it), over its window or over a box open above
// it, the program ends as its exit does without asking anything: with success, the metadata
// typed for a capture saved in the catalog, and the accessibility switch it turned on back off.
TEST_F(StartupTest, EndedFromOutsideItEndsAsItsExitDoes) {
  if (!test::StartOwnSessionBus()) GTEST_SKIP() << "no session bus with the desktop's accessibility bus";
  // The desktop's accessibility switch as the session's bus tells it: "true", "false", or empty
  // without an answer.
  const auto switchNow = [] {
    const std::string reply =
        Output("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
               "org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled 2>/dev/null");
    if (reply.find("boolean true") != std::string::npos) return std::string("true");
    if (reply.find("boolean false") != std::string::npos) return std::string("false");
    return std::string();
  };
  const std::string folder = home_.Path() + "data/Ravelo/Screenshots/";
  const std::string record = home_.Path() + "data/Ravelo/AccessibilityTurnedOn";
  const auto savedKeys = [&folder] {
    const SavedCatalog saved = ReadCatalog(folder);
    return saved.extra->Locate("ImgIndex", TVariant(1), 0) ? saved.extra->FieldByName("Keys")->AsString() : "";
  };
  const struct {
    const char* what;
    bool boxAbove;  // the error box of capture 2, whose file is no picture, still open
  } cases[] = {{"over the window", false}, {"over an error box", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The metadata on display is stored as the program leaves it, and saved by the exit.
    MakeCatalog(3, [] { test::ReplaceCaptureFile(2, "not a picture at all"); }, "MetaAutoUpdate=True\r\n");
    const pid_t program = Start(program_);
    const std::string window = WaitForWindow(program, "^Ravelo 1.5.8$");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(test::WaitUntil([&] { return switchNow() == "true"; })) << "the switch never went on";
    Click(window, 150, 98 + 74 + 37);  // capture 1
    // Once it shows, its metadata fields take what is typed.
    const QRect viewer(255, 100, 450, 250);
    const auto showsIt = [](const QImage& picture) { return PixelsOfCapture(picture, picture.rect(), 1) > 2000; };
    ASSERT_TRUE(showsIt(PictureOnce(window, viewer, showsIt))) << "capture 1 is not shown";
    Click(window, 440, 418);  // the keys field
    Keys("type --delay 20 'typed keys'");
    // The box shows once the program has taken all the input before it.
    Click(window, 150, 98 + 2 * 74 + 37);
    const std::string box = WaitForWindow(program, "^Ravelo 1.5.8 - Errore$");
    ASSERT_FALSE(box.empty()) << "no error box opened";
    if (!c.boxAbove) {
      Keys("windowfocus --sync " + box + " key Return");
      ASSERT_TRUE(WaitForNoWindow(program, "^Ravelo 1.5.8 - Errore$")) << "the error box stayed";
    }
    ASSERT_EQ(savedKeys(), "") << "saved before the end";

    ::kill(program, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitForExit(program, &status)) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by the signal or failed: " << status;
    EXPECT_EQ(switchNow(), "false") << "the switch stayed on";
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(savedKeys(), "typed keys") << "the catalog was not saved";
  }
}

}  // namespace
}  // namespace ravelo
