/*
 * Sends saves, a restore and a thumbnail read into file system errors and checks the words that
 * come out. Refused saves and restores go through ErrorText, whose result must match the whole
 * message, path and reason included. A damaged thumbnail throws nothing, so its test reads the log
 * instead. The bad paths are built inside the fixture's private home_ folder.
 */
#include <gtest/gtest.h>

#include <string>

#include <zip.h>

#include "catalog/Classiappoggio.h"
#include "catalog/Ziparchivefile.h"
#include "catalog/Zipperthread.h"
#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "tables/Streams.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/FileErrors.h"

namespace ravelo {
namespace {

using test::ErrorText;

using CatalogFileErrors = test::CatalogFixture;

// The catalog makes a missing capture folder itself; one it cannot write into stops the save
// with the system's reason, for each of the two tables.
TEST_F(CatalogFileErrors, ACatalogThatCannotBeSavedSaysWhy) {
  for (const test::UnwritableFolder& place : test::UnwritableFolders(home_)) {
    SCOPED_TRACE(place.name);
    ProgramSettings.DirectoryCattura = place.folder;
    // The one place where the save has to succeed, down to the second table.
    if (place.name == "missing folder") {
      DC->SaveCatalog();
      EXPECT_TRUE(FileExists(place.folder + "Extra.dat"));
      continue;
    }
    EXPECT_EQ(ErrorText<EFCreateError>([] { DC->SaveCatalog(); }),
              "Cannot create file \"" + place.folder + "Screens.dat\". " + place.reason);
    // SaveCatalog already stops at "Screens.dat", so the error for "Extra.dat" shows only when
    // that table is saved alone.
    EXPECT_EQ(ErrorText<EFCreateError>([] { DC->SaveExtraTable(); }),
              "Cannot create file \"" + place.folder + "Extra.dat\". " + place.reason);
  }
  // The fixture destroys the data module before it resets ProgramSettings, so the last folder is
  // taken out here.
  ProgramSettings.DirectoryCattura.clear();
}

// A restore names the archive or the folder it could not use, and why.
TEST_F(CatalogFileErrors, ARestoreThatCannotReadOrWriteSaysWhy) {
  const std::string plain = home_.Write("plain", "not a folder");
  const std::string archive = home_.Path() + "catalog.rvl";
  zip_t* zip = CreateZipArchive(archive, nullptr);
  ASSERT_NE(zip, nullptr);
  // zip_source_buffer does not copy these bytes, so they must stay valid until zip_close has read
  // them.
  static const char kEntry[] = "a capture";
  ::zip_file_add(zip, "Capture_1.bmp", ::zip_source_buffer(zip, kEntry, sizeof kEntry, 0), ZIP_FL_ENC_UTF_8);
  ::zip_set_archive_comment(zip, "Ravelo", 6);
  ASSERT_EQ(::zip_close(zip), 0);
  struct Case {
    std::string name, archive, folder, expected;
  };
  // Each case has one bad path: the first two pair a bad archive with a usable folder, the third
  // the real archive with a folder below a file.
  const Case cases[] = {
      {"missing archive", home_.Path() + "missing.rvl", home_.Path() + "out/",
       "Cannot open file \"" + home_.Path() + "missing.rvl\". No such file"},
      {"archive below a regular file", plain + "/catalog.rvl", home_.Path() + "out/",
       "Cannot open file \"" + plain + "/catalog.rvl\". Not a directory"},
      {"folder below a regular file", archive, plain + "/out/",
       "Impossibile creare la cartella \"" + plain + "/.out.restore/\". Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        ErrorText<Exception>([&] { ExtractArchive(c.archive, c.folder, "Ravelo", kMaxArchiveEntrySize, [](int) {}); }),
        c.expected);
  }
}

// A thumbnail that cannot be read shows as none and leaves a line in the day's log.
TEST_F(CatalogFileErrors, ADamagedThumbnailIsLogged) {
  FixedClock clock(EncodeDateTime({2013, 5, 7, 14, 5, 9, 0}));
  SetClock(&clock);
  // Ten bytes that begin like a bitmap but are shorter than its 14-byte file header.
  const std::string thumbnail = home_.Write("Thumb1.tmb", "BM damaged");
  const TScreenshot shot(1, thumbnail, 45000.5, false);
  EXPECT_TRUE(shot.Thumbnail.isNull());
  std::string log;
  EXPECT_TRUE(ReadWholeFile(DebugFolder() + "Log_2013_5_7.log", log));
  EXPECT_NE(log.find(": Reading the thumbnail " + thumbnail + ": "), std::string::npos) << log;
  // The clock is a local object, so the global pointer to it must go before the test returns.
  SetClock(nullptr);
}

}  // namespace
}  // namespace ravelo
