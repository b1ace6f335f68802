/*
 * Checks what follows a capture: the command filled in from the catalog row, and the sound. The
 * fixture builds a table of three rows, and the placeholders take their values from the row that
 * Go or RunPostCaptureCommand has made current. Commands run as real processes, so the tests look
 * for their effect in a file or a message box.
 */
#include "capture/Postcapture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <sstream>

#include "capture/Capturesound.h"
#include "catalog/CatalogStore.h"
#include "catalog/Datamodule.h"
#include "foundation/Settings.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ravelo {
namespace {

class PostCaptureTest : public ::testing::Test {
 protected:
  PostCaptureTest() : table_(CreateScreensTable()) {
    // Row 2 has a plain path, row 3 one with spaces, quotes and shell characters, and row 4 one
    // that itself reads as a placeholder.
    AddRow(2, "/tmp/a.bmp");
    AddRow(3, dir_.Path() + "My Captures/Capture_3;echo $(id) `x` \"q\".bmp");
    AddRow(4, "[TblScreens.Width]");
  }
  void AddRow(int n, const std::string& path) {
    CaptureRow row;
    row.ImgIndex = n;
    row.Path = path;
    row.Width = 640;
    row.Height = 480;
    CatalogStore(*table_).Append(row);
  }
  // A failed ASSERT_TRUE leaves only this function, so the calling test would go on with the wrong
  // row.
  void Go(int n) { ASSERT_TRUE(CatalogStore(*table_).Locate(n)); }

  // The lines the recorder wrote (its arguments, one a line), once it has written them all.
  static std::string ReadWhenWritten(const std::string& path) {
    std::string written;
    // The file may be absent or half written at first, so it is read again from the start until
    // END is there. After a timeout the caller gets the last text read, and its comparison fails.
    test::WaitUntil([&] {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      written = text.str();
      return written.find("END") != std::string::npos;
    });
    return written;
  }

  test::TempDir dir_;
  std::unique_ptr<TCatalogTable> table_;
};

TEST_F(PostCaptureTest, FillsPlaceholdersOfTheTableByExactName) {
  Go(2);
  struct Case {
    const char* text;
    const char* filled;
  };
  // Names match by case, and an unknown or unclosed placeholder stays as it stands. Of doubled
  // brackets only the inner pair is replaced, which gives "[640]".
  const Case cases[] = {
      {"open [TblScreens.Path] now", "open /tmp/a.bmp now"},
      {"[TblScreens.Width]x[TblScreens.Height]", "640x480"},
      {"[TblScreens.ImgIndex]", "2"},
      {"[tblscreens.path] [TblScreens.path]", "[tblscreens.path] [TblScreens.path]"},
      {"[TblExtra.Keys] [TblScreens.Nothing] [TblScreens.Path", "[TblExtra.Keys] [TblScreens.Nothing] [TblScreens.Path"},
      {"[[TblScreens.Width]]", "[640]"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillFieldPlaceholders(c.text, *table_), c.filled) << c.text;
  // A value is not searched again for placeholders.
  Go(4);
  // A second pass over the result would turn it into 640.
  EXPECT_EQ(FillFieldPlaceholders("[TblScreens.Path]", *table_), "[TblScreens.Width]");
}

TEST_F(PostCaptureTest, SplitsTheCommandLineBeforeFillingIt) {
  Go(3);
  const std::string path = CatalogStore(*table_).Path();
  // Splitting comes first, so the path of row 3 stays one argument; filled in earlier, it would be
  // cut at the space in "My Captures".
  EXPECT_EQ(FillCommandArguments("/usr/bin/viewer [TblScreens.Path] --size=[TblScreens.Width]", *table_),
            (std::vector<std::string>{"/usr/bin/viewer", path, "--size=640"}));
  // Quotes keep a part with spaces together and are not passed on.
  EXPECT_EQ(FillCommandArguments("\"/opt/my viewer/run\" \"[TblScreens.Path]\"", *table_),
            (std::vector<std::string>{"/opt/my viewer/run", path}));
}

TEST_F(PostCaptureTest, StartsTheProgramWithTheNewFileAsOneArgument) {
  const std::string out = dir_.Path() + "args.txt";
  // The recorder writes each argument on a line of its own.
  const std::string command =
      "/usr/bin/python3 -c \"import sys; open(sys.argv[1], 'w').write(chr(10).join(sys.argv[2:] + ['END']))\" " +
      out + " [TblScreens.Path] [tblscreens.path]";
  // The script takes `out` as its first argument and writes the rest. `out` stands unquoted in the
  // command, so the temporary folder's path must hold no space.
  ASSERT_GT(RunPostCaptureCommand(3, command, *table_), 0);
  EXPECT_EQ(ReadWhenWritten(out), CatalogStore(*table_).Path() + "\n[tblscreens.path]\nEND");
  EXPECT_EQ(CatalogStore(*table_).ImgIndex(), 3);
}

TEST_F(PostCaptureTest, StartsNothingWithoutACommandOrARow) {
  // The result is 0 when nothing was started: here for an empty command, a row 9 that does not
  // exist, and a command of blanks.
  EXPECT_EQ(RunPostCaptureCommand(3, "", *table_), 0);
  EXPECT_EQ(RunPostCaptureCommand(9, "/bin/true", *table_), 0);
  EXPECT_EQ(RunPostCaptureCommand(3, "   ", *table_), 0);
}

TEST_F(PostCaptureTest, ReportsAProgramThatCannotStart) {
  std::string shown;
  // The message box holds up the call below in an event loop of its own, so the code that reads
  // and closes it has to be queued beforehand. If no box comes up, `shown` stays empty and the
  // last check fails.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text().toStdString();
      box->accept();
    }
  });
  EXPECT_EQ(RunPostCaptureCommand(2, "/no/such/program [TblScreens.Path]", *table_), 0);
  // rfind from position 0 matches only at the start, so any text may follow the command.
  EXPECT_EQ(shown.rfind("Trying to open \"/no/such/program /tmp/a.bmp\"", 0), 0u) << shown;
}

// The processes this process started that still run.
std::set<pid_t> Children() {
  std::set<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of /proc that are not processes have no such file to read and are skipped here.
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...: the name may hold spaces, so read after its last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    // The state is read only to get to the parent behind it, so an ended child that has not been
    // waited for counts too.
    char state = 0;
    pid_t parent = 0;
    // The folder name becomes a number only once the parent matches, so names such as "self" never
    // reach stoi.
    if (rest >> state >> parent && parent == ::getpid()) children.insert(std::stoi(entry.path().filename()));
  }
  return children;
}

// Qt takes a plain function as its message handler, so the lambda in Printed can capture nothing
// and reaches its buffer through this pointer. It is set only while Printed runs, which therefore
// must not be nested.
std::string* gQtMessages = nullptr;

// What run printed: on the standard error (libraries write there directly) and through Qt.
std::string Printed(const std::function<void()>& run) {
  test::TempDir dir;
  const std::string path = dir.Path() + "stderr.txt";
  std::fflush(stderr);
  // Keeps the real standard error open under another number, to be put back after the run.
  const int saved = ::dup(2);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, 2);
  std::string messages;
  gQtMessages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    *gQtMessages += text.toStdString() + "\n";
  });
  run();
  // The handler goes before the pointer is cleared, as a message in between would be written
  // through null.
  qInstallMessageHandler(previous);
  gQtMessages = nullptr;
  // Flushed while descriptor 2 still leads to the file, so that buffered text of the run ends up
  // there.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  std::ifstream in(path);
  std::stringstream printed;
  printed << in.rdbuf();
  // Qt's messages come last, whatever the order in which things were printed.
  return printed.str() + messages;
}

// The switch is read at every capture: turned off in the settings, the sound read at the start
// is no longer played.
TEST_F(PostCaptureTest, CaptureSoundFollowsTheSwitchAtEveryCapture) {
  test::ScopedFakePlatform desktop;
  const auto sound = std::make_shared<const std::string>("RIFF....WAVE");
  ProgramSettings.CaptureSound = sound;
  // Grows only in the passes with the switch on, so the list holds 1, 1 and 2 sounds after the
  // three passes. Shared pointers compare by address, so the very object from the settings must be
  // played.
  std::vector<std::shared_ptr<const std::string>> expected;
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    ProgramSettings.PlayOnCapture = on;
    RunPostCaptureCommand(2, "", *table_);
    if (on) expected.push_back(sound);
    EXPECT_EQ(desktop->sounds, expected);
  }
  // The settings are shared by the whole program, so the sound is turned off again for the tests
  // that follow.
  ProgramSettings.CaptureSound = nullptr;
  ProgramSettings.PlayOnCapture = false;
}

TEST(CaptureSound, PlaysNothingQuietlyForNoBytesOrBytesThatAreNoSound) {
  // Taken first, so that children started before this test do not count as left over.
  const std::set<pid_t> before = Children();
  // A one-sample 8 kHz mono WAV, whole and cut short.
  const std::string wav = std::string("RIFF\x25\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x01\0\0\0\x80", 45);
  const std::string printed = Printed([&] {
    const std::unique_ptr<platform::SoundOutput> speaker = CreateSpeakerOutput();
    speaker->Play(nullptr);
    speaker->Play(std::make_shared<const std::string>());
    speaker->Play(std::make_shared<const std::string>("not a wave file"));
    // The first 20 of the 45 bytes end before the "data" part.
    speaker->Play(std::make_shared<const std::string>(wav.substr(0, 20)));
    speaker->Play(std::make_shared<const std::string>(wav));
    // Stop runs inside Printed, so its output counts too, and before the children are listed
    // again.
    speaker->Stop();
  });
  EXPECT_EQ(printed, "") << "the sound calls printed";
  EXPECT_EQ(Children(), before) << "a sound process was left running";
}

}  // namespace
}  // namespace ravelo
