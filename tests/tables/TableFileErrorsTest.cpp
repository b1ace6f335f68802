#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tables/Streams.h"
#include "tables/Zormembinarystreamformat.h"
#include "tables/Zormemtable.h"
#include "tests/support/FileErrors.h"
#include "tests/support/TempDir.h"
#include "tests/tables/CatalogTables.h"

namespace ravelo {
namespace {

using test::AppendScreen;
using test::MakeTblScreens;

using test::ErrorText;

// A table file that cannot be written or read says why, with the stream error its callers
// catch, for every kind of unwritable folder; the file written before stays as it was.
TEST(TableFileErrors, SayWhyTheFileCannotBeWrittenOrRead) {
  test::TempDir dir;
  TzorBinaryStreamFormat format;
  auto table = MakeTblScreens();
  AppendScreen(*table, 1);
  for (const test::UnwritableFolder& place : test::UnwritableFolders(dir)) {
    SCOPED_TRACE(place.name);
    const std::string file = place.folder + "Screens.dat";
    EXPECT_EQ(ErrorText<EFCreateError>([&] { table->SaveToFileViaFormat(file, &format); }),
              "Cannot create file \"" + file + "\". " + place.reason);

    auto persistent = MakeTblScreens();
    persistent->SetPersistentFormat(&format);
    persistent->SetPersistentFile(file);
    persistent->SetPersistent(true);
    AppendScreen(*persistent, 2);
    EXPECT_EQ(ErrorText<EFCreateError>([&] { persistent->SavePersistent(); }),
              "Cannot create file \"" + file + "\". " + place.reason);

    if (place.readable) continue;
    auto loaded = MakeTblScreens();
    EXPECT_EQ(ErrorText<EFOpenError>([&] { loaded->LoadFromFileViaFormat(file, &format); }),
              "Cannot open file \"" + file + "\". " + place.reason);
  }
}

// The backup of the persistent file is made first; when it cannot be, the save stops there
// with the backup's reason and the table file is left as it was.
TEST(TableFileErrors, ABackupThatCannotBeMadeSaysWhy) {
  test::TempDir dir;
  TzorBinaryStreamFormat format;
  const std::string file = dir.Write("Screens.dat", "old catalog");
  std::filesystem::create_directory(dir.Path() + "Screens.bak");
  auto table = MakeTblScreens();
  table->SetPersistentFormat(&format);
  table->SetPersistentFile(file);
  table->SetPersistentBackup(true);
  table->SetPersistentBackupExt(".bak");
  table->SetPersistent(true);
  AppendScreen(*table, 1);
  EXPECT_EQ(ErrorText<EFCreateError>([&] { table->SavePersistent(); }),
            "Cannot create file \"" + dir.Path() + "Screens.bak\". Is a directory");
  EXPECT_EQ(dir.Read("Screens.dat"), "old catalog");
}

}  // namespace
}  // namespace ravelo
