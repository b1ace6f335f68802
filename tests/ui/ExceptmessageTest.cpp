/*
 * Raises errors through ReportError and checks what comes out: message boxes, the report window,
 * the text and picture files, the packed archive and the daily log. The fixture points the data
 * folder at a temporary one, stops the clock and records the boxes, so paths, stamps and captions
 * can be compared exactly. Where a report opens its modal window, the handler given to WhenModal
 * is set first, as it has to inspect and close the window while ReportError is still running.
 * Other tests cover the address lookup and the log by themselves.
 */
#include "ui/Exceptmessage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <link.h>
#include <stdexcept>

#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"
#include "tests/ui/ModalDriver.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Returns what the command prints, line ends included, or an empty string when popen fails.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

class ErrorReportTest : public ::testing::Test {
 protected:
  ErrorReportTest() {
    ::setenv("XDG_DATA_HOME", (home_.Path() + "data").c_str(), 1);
    SetClock(&clock_);
    SetApplicationTitle("Ravelo 1.5.8");
  }
  ~ErrorReportTest() override {
    // The clock was handed over by address, so it is taken back here: clock_ is destroyed right
    // after this body. The screenshot and converter stubs are dropped so that no later test calls
    // them.
    SetClock(nullptr);
    SetErrorReportScreenshot(nullptr);
    SetErrorReportPngConverter(nullptr);
  }
  std::string Debug() const { return home_.Path() + "data/" + GetExeName() + "/Debug/"; }

  test::TempDir home_;
  FixedClock clock_{EncodeDateTime({2013, 5, 7, 14, 5, 9, 42})};
  test::BoxRecorder boxes_;
};

// At level 1 a box appears unless the message is empty. At level 2 none appears even with a
// message, so the count stays at 1. Neither level writes the report text.
TEST_F(ErrorReportTest, LevelsOneAndAbove) {
  ReportError("", nullptr, "F", 1, "Unit", 1);
  EXPECT_TRUE(boxes_.boxes.empty());
  ReportError("Impossibile aprire", nullptr, "F", 1, "Unit", 1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Ravelo 1.5.8 - Errore");
  ReportError("Aggiornamento non riuscito", nullptr, "ScaricaFile", 1, "VersionCheckerThread", 2);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_FALSE(DirectoryExists(Debug()) && FileExists(Debug() + "ExcpText.txt"));
}

TEST_F(ErrorReportTest, ReportLines) {
  const std::runtime_error error("disk full");
  TErrorReport report{"Salvataggio non riuscito", "disk full", "Salva", 12, "Output", &error,
                      nullptr, "", "", "", 0};
  const auto lines = BuildReportLines(report, Now());
  ASSERT_EQ(lines.size(), 10u);  // no module holds a null address: no "Map" line
  EXPECT_EQ(lines[0], "Errore livello 0 in Ravelo 1.5.8(Ravelo)");
  EXPECT_EQ(lines[1], RegionalDateText(Now()) + " - " + RegionalTimeText(Now()) + ": 'disk full'.");
  EXPECT_EQ(lines[2], "Messaggio visualizzato: 'Salvataggio non riuscito'.");
  EXPECT_EQ(lines[3], "Eccezione: 'disk full'.");
  EXPECT_EQ(lines[4], "Indirizzo: '00000000'.");
  EXPECT_EQ(lines[5], "Eccezione estesa: 'Exception std::runtime_error at 00000000. disk full'.");
  EXPECT_EQ(lines[6], "Throw: , modulo , riga .");
  EXPECT_EQ(lines[7], "Catch: Modulo Output, riga 12, funzione Salva.");
  EXPECT_EQ(lines[8], "AppUserDir: '" + home_.Path() + "data/" + GetExeName() + "/'");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the line is left unchecked.
  EXPECT_EQ(lines[9].rfind("App: 1.5.8 Arc:1.3.0 OS: ", 0), 0u);

  report.exceptionObject = nullptr;
  // The address of a function in this program lies in a loaded module, which adds the "Map" line
  // as the eleventh.
  report.exceptionAddress = reinterpret_cast<const void*>(&BuildReportLines);
  const auto mapped = BuildReportLines(report, Now());
  EXPECT_EQ(mapped[5], "Eccezione estesa: 'No message'.");
  ASSERT_EQ(mapped.size(), 11u);
  EXPECT_EQ(mapped[10].rfind("Map: /", 0), 0u);
}

// Callback for dl_iterate_phdr. On entry data points to an address; on return that address has
// become the end of the loadable segment holding it, or is unchanged when no segment does.
int SegmentEnd(dl_phdr_info* info, std::size_t, void* data) {
  auto* address = static_cast<std::uintptr_t*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    // The end is exclusive: with a segment at 0x1000 of size 0x500, 0x1200 becomes 0x1500, while
    // 0x1500 itself is outside. The size in memory is used because it also counts zero-filled data
    // that the file does not hold.
    if (ph.p_type == PT_LOAD && *address >= start && *address < start + ph.p_memsz) {
      *address = start + ph.p_memsz;
      // A nonzero result stops the iteration. Without it the modules that follow would be compared
      // with the changed address.
      return 1;
    }
  }
  return 0;
}

TEST(ModuleSectionOffset, SegmentOfAnAddress) {
  std::string path;
  int section = 0;
  std::uintptr_t offset = 0;
  const auto code = reinterpret_cast<std::uintptr_t>(&SegmentEnd);
  ASSERT_TRUE(GetModuleSectionOffset(reinterpret_cast<const void*>(code), path, section, offset));
  EXPECT_EQ(path, Shell("readlink -n /proc/" + std::to_string(::getpid()) + "/exe"));  // the whole path
  EXPECT_GE(section, 1);
  EXPECT_FALSE(GetModuleSectionOffset(reinterpret_cast<const void*>(0x10), path, section, offset));

  std::uintptr_t end = code;
  ::dl_iterate_phdr(SegmentEnd, &end);
  int endSection = 0;
  // The address is one past the segment, so a failed lookup is accepted here. When something is
  // found, offset 0 shows that it starts exactly at that address.
  if (GetModuleSectionOffset(reinterpret_cast<const void*>(end), path, endSection, offset)) {
    EXPECT_NE(endSection, section);  // the end of a segment belongs to the next one, if any
    EXPECT_EQ(offset, 0u);
  }
}

TEST_F(ErrorReportTest, FullReportWritesItsFilesAndPacksThem) {
  SetErrorReportScreenshot([](const std::string& bmp) { return WriteFileAtomically(bmp, "BMfake"); });
  SetErrorReportPngConverter([](const std::string&, const std::string& png) { return WriteFileAtomically(png, "PNG"); });
  std::string archiveList, archiveWithoutPicture, shownPath;
  test::WhenModal([&](QWidget* w) {
    auto* form = static_cast<TFormExceptMessage*>(w);
    shownPath = test::Child<QLineEdit>(w, "EditS_FileImmagine")->text().toStdString();
    EXPECT_TRUE(test::Child<QPlainTextEdit>(w, "MemoErrore")->toPlainText().contains("Messaggio visualizzato"));
    const std::string archive = form->BuildArchive();
    archiveList = Shell("zipinfo -1 '" + archive + "'");
    // Checking this box leaves the picture out: the archive built before it lists both files, the
    // one built after it only the text.
    test::Child<QCheckBox>(w, "ChkAllegaImmagine")->setChecked(true);
    archiveWithoutPicture = Shell("zipinfo -1 '" + form->BuildArchive() + "'");
    form->accept();
  });
  const std::logic_error error("bad state");
  ReportError("Operazione non riuscita", error.what(), "Esegui", 42, "Unit", &error, nullptr, "", "", "", 0);

  EXPECT_EQ(shownPath, Debug() + "ExcpScreen.png");
  EXPECT_EQ(archiveList, "ExcpScreen.png\nExcpText.txt\n");
  EXPECT_EQ(archiveWithoutPicture, "ExcpText.txt\n");
  EXPECT_NE(Shell("unzip -tq '" + Debug() + "Excp.exc'").find("No errors"), std::string::npos);

  // The desktop's picture is as private as the rest of the report.
  for (const char* file : {"ExcpScreen.bmp", "ExcpScreen.png", "ExcpText.txt", "Excp.exc"}) {
    // The mask drops the file type bits, leaving the permissions: read and write for the owner and
    // nothing for anyone else.
    struct stat st {};
    ASSERT_EQ(::stat((Debug() + file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }

  const std::string text = home_.Read("data/" + GetExeName() + "/Debug/ExcpText.txt");
  EXPECT_EQ(text.rfind("Errore livello 0 in Ravelo 1.5.8(Ravelo)\r\n", 0), 0u);
  const std::string log = home_.Read("data/" + GetExeName() + "/Debug/Log_2013_5_7.log");
  // With the clock stopped, Now() gives the very time the log used. Each log line carries its own
  // stamp, so the row of 80 dashes is searched for with the stamp in front.
  const std::string stamp = RegionalDateText(Now()) + " " + RegionalTimeText(Now()) + ": ";
  EXPECT_EQ(log.rfind(stamp + "Errore livello 0 in Ravelo 1.5.8(Ravelo)\r\n", 0), 0u);
  EXPECT_NE(log.find(stamp + std::string(80, '-') + "\r\n"), std::string::npos);

  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Operazione non riuscita");
  EXPECT_EQ(boxes_.boxes[0].caption, "Errore nell'applicazione - (Unit,42)");
}

TEST_F(ErrorReportTest, FailedConversionKeepsTheBitmapAndNoServiceMeansNoPicture) {
  SetErrorReportScreenshot([](const std::string& bmp) { return WriteFileAtomically(bmp, "BM"); });
  SetErrorReportPngConverter([](const std::string&, const std::string&) { return false; });
  // Neither expected path is "?", so a report window that did not open would fail the first check.
  std::string shown = "?";
  test::WhenModal([&](QWidget* w) {
    shown = static_cast<TFormExceptMessage*>(w)->ScreenshotPath();
    static_cast<QDialog*>(w)->accept();
  });
  ReportError("", "", "F", 1, "U", nullptr, nullptr, "", "", "", 0);
  EXPECT_EQ(shown, Debug() + "ExcpScreen.bmp");
  EXPECT_TRUE(boxes_.boxes.empty());  // no message, no box after the report
  EXPECT_FALSE(FileExists(Debug() + "ExcpScreen.png")) << "no picture where the conversion failed";

  SetErrorReportScreenshot(nullptr);
  test::WhenModal([&](QWidget* w) {
    shown = static_cast<TFormExceptMessage*>(w)->ScreenshotPath();
    static_cast<QDialog*>(w)->accept();
  });
  // A level below 0 opens the report window too. The bitmap of the first report is still on disk
  // at this point, which gives the last check something to find gone.
  ReportError("", "", "F", 1, "U", nullptr, nullptr, "", "", "", -1);
  EXPECT_EQ(shown, "");
  EXPECT_FALSE(FileExists(Debug() + "ExcpScreen.bmp"));  // the old picture went with the new report
}

TEST_F(ErrorReportTest, ExceptionsGotOverSilentlyLeaveALogLine) {
  const auto logged = [](const std::function<void()>& fail, const char* where) {
    try {
      fail();
    } catch (...) {
      // Has to run inside the handler, while the exception is still the current one. A thrown int
      // carries no message, hence the fixed wording expected for it.
      LogCurrentException(where);
    }
  };
  logged([] { throw std::runtime_error("disk full"); }, "Saving a table");
  logged([] { throw 42; }, "Somewhere else");
  const std::string log = home_.Read("data/" + GetExeName() + "/Debug/Log_2013_5_7.log");
  EXPECT_NE(log.find(": Saving a table: disk full\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": Somewhere else: an exception of unknown type\r\n"), std::string::npos) << log;
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST(Log, OneFilePerDayAndItsLineFormat) {
  test::TempDir dir;
  FixedClock clock(EncodeDateTime({2013, 5, 7, 23, 59, 59, 0}));
  SetClock(&clock);
  TLog(dir.Path()).Write("first");
  // A second log object on the same folder must add to the file, not replace it, and each line of
  // the list gets its own stamp.
  TLog(dir.Path()).WriteLines({"a", "b"});
  // Only two seconds later, but past midnight, so the name moves from 7 to 8. Month and day are
  // written without leading zeros.
  clock.Set(EncodeDateTime({2013, 5, 8, 0, 0, 1, 0}));
  TLog next(dir.Path());
  next.Write("next day");
  const TDateTime day1 = EncodeDateTime({2013, 5, 7, 23, 59, 59, 0});
  const std::string stamp1 = RegionalDateText(day1) + " " + RegionalTimeText(day1) + ": ";
  EXPECT_EQ(dir.Read("Log_2013_5_7.log"), stamp1 + "first\r\n" + stamp1 + "a\r\n" + stamp1 + "b\r\n");
  EXPECT_EQ(next.FileName(), dir.Path() + "Log_2013_5_8.log");
  EXPECT_NE(dir.Read("Log_2013_5_8.log").find(": next day\r\n"), std::string::npos);
  // The clock is a local variable, so it must be taken back before the test returns.
  SetClock(nullptr);
}

}  // namespace
}  // namespace ravelo
