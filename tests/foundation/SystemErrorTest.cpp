/*
 * Checks how failures of file calls become messages: what failed, the path in quotes and the
 * reason. The reason comes from an error number, worded by the loaded language file if it can and
 * by the system otherwise, so these tests depend on which table is loaded. Further tests make real
 * failures in folders that cannot be written and check that the thrown text keeps their reason,
 * and that a log line reaches the file of its day.
 */
#include "foundation/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportlanguage.h"
#include "tests/support/FileErrors.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// An error that keeps the system's error number, and one that keeps only its text.
class ECodedError : public std::runtime_error {
 public:
  // Takes text and number, whereas std::runtime_error takes the text alone; ThrowFileError is used
  // with both kinds below.
  ECodedError(const std::string& text, int code) : std::runtime_error(text), code(code) {}
  int code;
};

TEST(FileErrorText, NamesWhatFailedWhereAndWhy) {
  struct Case {
    int code;
    std::string expected;
  };
  const Case cases[] = {
      {ENOENT, "Cannot create file \"/a/Screens.dat\". No such file or directory"},
      {ENOTDIR, "Cannot create file \"/a/Screens.dat\". Not a directory"},
      {EACCES, "Cannot create file \"/a/Screens.dat\". Permission denied"},
      {0, "Cannot create file \"/a/Screens.dat\"."},  // no reason known: none made up
  };
  // These texts hold only while no language file is loaded, since a loaded one would reword them.
  for (const Case& c : cases) EXPECT_EQ(FileErrorText("Cannot create file", "/a/Screens.dat", c.code), c.expected);
  // Here the reason is given as finished text instead of an error number.
  EXPECT_EQ(FileErrorText("Cannot open file", "x", "Not a zip archive"), "Cannot open file \"x\". Not a zip archive");
}

// A reason the language file words reads in the user's language, the same in every text made
// with it; the others stay the system's own.
TEST(SystemErrorText, GivesTheLanguagesWordingWhereItHasOne) {
  // These are the language files of the source tree, so a change of wording there has to be
  // repeated in the expectations below.
  for (const std::string& language : {std::string(RAVELO_SOURCE_DIR) + "/data/Langs/Italiano.lng",
                                      std::string(RAVELO_SOURCE_DIR) + "/data/Langs/English.lng"}) {
    SCOPED_TRACE(language);
    LoadMessages(language);
    const bool italian = language.ends_with("Italiano.lng");
    EXPECT_EQ(SystemErrorText(EACCES), italian ? "accesso negato" : "access denied");
    // Both numbers share one wording, though the system has a different text for each.
    EXPECT_EQ(SystemErrorText(EPERM), SystemErrorText(EACCES));
    EXPECT_EQ(SystemErrorText(ENOSPC), italian ? "il disco \xC3\xA8 pieno" : "the disk is full");
    // The opening words are translated too. The reason is in small letters by itself and gets its
    // capital only inside the sentence.
    EXPECT_EQ(FileErrorText("Cannot create file", "/a/b", EACCES),
              italian ? "Impossibile creare il file \"/a/b\". Accesso negato"
                      : "Cannot create the file \"/a/b\". Access denied");
    // The reason starts the sentence after the path, whatever its first letter.
    EXPECT_EQ(FileErrorText("Cannot open file", "/a", EISDIR),
              italian ? "Impossibile aprire il file \"/a\". \xC3\x88 una cartella" : "Cannot open the file \"/a\". It is a folder");
    // Neither file words this error, so the system's own text comes through in both languages.
    EXPECT_EQ(SystemErrorText(EBADF), "Bad file descriptor");
  }
  // The table outlives the test unless it is freed here; the next check shows that the system's
  // wording is back.
  FreeMessages();
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
}

// Each real failure of the file helpers, thrown as the callers throw it.
TEST(ThrowFileError, CarriesTheReasonOfTheCallThatFailed) {
  test::TempDir dir;
  for (const test::UnwritableFolder& place : test::UnwritableFolders(dir)) {
    SCOPED_TRACE(place.name);
    const std::string target = place.folder + "Screens.dat";
    // ThrowFileError is given no error number and depends on what this failed call left behind, so
    // no other system call may come between the two. The target path is built beforehand for that
    // reason.
    ASSERT_FALSE(WriteFileAtomically(target, "bytes"));
    try {
      ThrowFileError<ECodedError>("Cannot create file", target);
    } catch (const ECodedError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + target + "\". " + place.reason);
      EXPECT_EQ(SystemErrorText(e.code), place.reason);
    }
    // In a folder that can still be read, the reason applies to writing only, so there is no
    // matching read failure to check.
    if (place.readable) continue;
    std::string bytes;
    ASSERT_FALSE(ReadWholeFile(target, bytes));
    try {
      ThrowFileError<std::runtime_error>("Cannot open file", target);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + target + "\". " + place.reason);
    }
  }
}

TEST(LogLine, GoesToTheDayLogInTheDebugFolder) {
  test::TempDir home;
  const char* before = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards the pointer
  // serves only to tell whether the variable was set.
  const std::string kept = before ? before : "";
  ::setenv("XDG_DATA_HOME", (home.Path() + "data").c_str(), 1);
  // The fixed day decides the name of the log file, Log_2013_5_7.log.
  FixedClock clock(EncodeDateTime({2013, 5, 7, 14, 5, 9, 0}));
  SetClock(&clock);
  LogLine("Layer /a/Desc_1.scl: unknown object kind");
  std::string log;
  // A failure here does not end the test, so the clock and the variable are still restored below.
  EXPECT_TRUE(ReadWholeFile(DebugFolder() + "Log_2013_5_7.log", log));
  // The search starts at the colon before the message, which leaves the form of the time in front
  // of it open.
  EXPECT_NE(log.find(": Layer /a/Desc_1.scl: unknown object kind\r\n"), std::string::npos) << log;
  SetClock(nullptr);
  if (before)
    ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace ravelo
