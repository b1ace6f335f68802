#include "catalog/Ravelo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <QImage>

#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/support/Display.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace ravelo {
namespace {

TEST(InstanceRunningMessage, CarriesTheErrorCode) {
  EXPECT_EQ(InstanceRunningMessage(183),
            "There is an instance of Ravelo already running!\n\nL'applicativo risulta gi\xC3\xA0 in uso (183)");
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
  }

  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  pid_t Start(const std::string& program) {
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    started_.push_back(pid);
    return pid;
  }

  static bool Running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

  // The id of a window of pid whose title matches name, waiting up to 20 seconds.
  static std::string WaitForWindow(pid_t pid, const std::string& name) {
    const std::string cmd = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name '" + name + "' 2>/dev/null";
    for (int i = 0; i < 200; ++i) {
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[64] = {};
        const bool found = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        if (found) return std::string(line, std::strlen(line) - 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  static bool WaitForExit(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static int Run(const std::string& command) { return std::system(command.c_str()); }

  // Clicks at a point of the window, in the window's own coordinates.
  static void Click(const std::string& window, int x, int y) {
    EXPECT_EQ(Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                  " click 1"),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  static void Keys(const std::string& keys) {
    EXPECT_EQ(Run("xdotool " + keys), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // The window as a picture, cut to the rectangle.
  QImage Picture(const std::string& window, const QRect& part) {
    const std::string file = home_.Path() + "window.png";
    EXPECT_EQ(Run("xdotool mousemove 1200 1000 && sleep 0.3 && import -window " + window + " " + file), 0);
    return QImage(QString::fromStdString(file)).copy(part);
  }

  // Settings with thumbnails of 64 pixels and a catalog of count captures in the private
  // home, written by the data module and the capture storage; change runs on the live tables
  // before they are saved.
  void MakeCatalog(int count, const std::function<void()>& change) {
    home_.Write("data/Ravelo/Config/Morvanta/Ravelo.ini",
                "[Interfaccia]\r\nDimAnteprime=64\r\nPreviewStrategy=TopLeftCorner\r\nCheckVersion=False\r\n"
                "Lingua=Italiano\r\n");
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

  test::TempDir home_;
  std::string program_;
  std::vector<pid_t> started_;
};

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
  const std::string copy = home_.Path() + "RaveloCopy";
  std::filesystem::copy_file(program_, copy);
  const pid_t other = Start(copy);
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
  const QImage before = Picture(window, strip);
  ASSERT_FALSE(before.isNull());

  // Rows of 74 pixels below the strip's title bar: the third row is capture 2.
  Click(window, 150, 98 + 2 * 74 + 37);
  Keys("key Next");                       // the strip pages by six: capture 6 is now the top row
  Click(window, 150, 98 + 74 + 37);       // capture 7
  Keys("key Down");                       // capture 8
  Click(window, 440, 418);                // the keys field
  Keys("type --delay 20 'alfa beta'");
  Click(window, 765, 442);                // "Aggiorna"
  Click(window, 346, 8);                  // "Esci"
  const std::string question = WaitForWindow(first, "^Conferma operazione$");
  ASSERT_FALSE(question.empty());
  Keys("key --window " + question + " Return");
  ASSERT_TRUE(WaitForExit(first));

  auto dc = std::make_unique<TDC>();
  DC = dc.get();
  const auto screens = CreateScreensTable();
  screens->LoadFromFileViaFormat(folder + "Screens.dat", DC->SaveFormat.get());
  EXPECT_EQ(screens->RecordCount(), 1000);
  const auto extra = CreateExtraTable();
  extra->LoadFromFileViaFormat(folder + "Extra.dat", DC->SaveFormat.get());
  for (int n : {2, 7, 8}) EXPECT_TRUE(extra->Locate("ImgIndex", TVariant(n), 0)) << "capture " << n << " was shown";
  EXPECT_FALSE(extra->Locate("ImgIndex", TVariant(3), 0));
  ASSERT_TRUE(extra->Locate("ImgIndex", TVariant(8), 0));
  EXPECT_EQ(extra->FieldByName("Keys")->AsString(), "alfa beta");
  DC = nullptr;
  dc.reset();
  ProgramSettings = TProgramSettings{};
  SetUserDataDir("");

  const pid_t again = Start(program_);
  const std::string reopened = WaitForWindow(again, "^Ravelo 1.5.8$");
  ASSERT_FALSE(reopened.empty());
  EXPECT_EQ(Picture(reopened, strip), before) << "the strip shows the same page after a restart";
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
    const std::string box = WaitForWindow(program, "^Ravelo - Errore$");
    ASSERT_FALSE(box.empty()) << "capture " << n;
    Keys("key --window " + box + " Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(Running(program)) << "capture " << n;
  }
  Click(window, 150, 98 + 37);  // capture 0 is shown
  EXPECT_TRUE(Running(program));
}

}  // namespace
}  // namespace ravelo
