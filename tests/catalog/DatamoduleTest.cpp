/*
 * Exercises the catalog's data module against real files: loading and saving the two tables,
 * reporting files that cannot be used, and resolving, cleaning and deleting catalog paths. The
 * tests share the global DC with its TblScreens and TblExtra, which the fixture provides, and both
 * suites are aliases of that one fixture. A typical test fills the tables, saves them, resets the
 * tables in memory and loads again, at once or on a thread through the LoadCatalog helper.
 * BoxRecorder captures the message boxes a step raises, so it has to exist before that step. Tests
 * that change file permissions put them back before reading the files again.
 */
#include "catalog/Datamodule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "catalog/Classiappoggio.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportlanguage.h"
#include "catalog/Funzionicattura.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/FileErrors.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/BoxRecorder.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;
using test::BoxRecorder;
using test::CatalogFixture;

// Walks the table in its current order, so the result also shows how it is sorted. The cursor ends
// at Eof, so a caller must Locate a row before reading fields.
std::vector<int> Indexes(TDataSet& t) {
  std::vector<int> values;
  for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName("ImgIndex")->AsInteger());
  return values;
}

using DataModule = CatalogFixture;

// The catalog loaded at once, or read on the thread the start begins and then taken.
bool LoadCatalog(bool onThread) {
  // Both ways end in DC->LoadCatalog(), whose result is returned, so a test can run the same
  // expectations for either. On the threaded way the callback reports that reading is over, and
  // LoadCatalog() then takes what was read.
  if (!onThread) return DC->LoadCatalog();
  // Atomic because the callback may run on the loading thread while this one polls. It is captured
  // by reference, so this function must not return before the callback has run.
  std::atomic<bool> read = false;
  DC->StartLoadingCatalog([&read] { read = true; });
  EXPECT_TRUE(test::WaitUntil([&read] { return read.load(); })) << "the load never said it was over";
  EXPECT_TRUE(DC->CatalogRead());
  const bool loaded = DC->LoadCatalog();
  // Taking the result also ends the loading state, which lets the same test start another load.
  EXPECT_FALSE(DC->CatalogLoading());
  return loaded;
}

// The field count is compared as well as each declared field, so a table with an extra field fails
// just as one with a missing field does.
TEST_F(DataModule, StartsWithBothTablesOpenEmptyAndDeclared) {
  EXPECT_EQ(ApplicationTitle(), "Ravelo 1.5.8");
  for (auto [table, fields] : {std::pair{DC->TblScreens.get(), &ScreensFields()}, {DC->TblExtra.get(), &ExtraFields()}}) {
    ASSERT_TRUE(table->Active());
    EXPECT_EQ(table->RecordCount(), 0);
    ASSERT_EQ(table->FieldCount(), static_cast<int>(fields->size()));
    for (const TCatalogField& f : *fields) {
      TField* field = table->FindField(f.name);
      ASSERT_NE(field, nullptr) << f.name;
      EXPECT_EQ(field->DataType(), f.type) << f.name;
      EXPECT_EQ(field->Name(), f.component);
    }
  }
  // An empty table gives -1 because 0 is already a valid image index.
  EXPECT_EQ(DC->HighestImageIndex(), -1);
}

// Each line ends in CRLF, and the first is empty even when there are no templates. Here A.scm and
// B.scm become the lines A and B, while notes.txt is left out for its extension. Either order of
// the names is accepted, as the listing order of a folder is not fixed.
TEST_F(DataModule, ReportListStartsWithAnEmptyLineThenTheTemplateNames) {
  const std::string list = UserConfig()->GetConfigFolder() + "ReportPdf.lst";
  std::string text;
  ASSERT_TRUE(ReadWholeFile(list, text));
  EXPECT_EQ(text, "\r\n");

  const std::string reports = UserSubFolder("Report");
  for (const char* name : {"A.scm", "B.scm", "notes.txt"}) std::ofstream(reports + name) << "x";
  TDC::WriteReportList();
  ASSERT_TRUE(ReadWholeFile(list, text));
  EXPECT_TRUE(text == "\r\nA\r\nB\r\n" || text == "\r\nB\r\nA\r\n") << text;
}

// The rows go in as 3, 1, 2, so reading back 1, 2, 3 proves that the load sorts them. Both tables
// are emptied before each load, so every value checked afterwards must have come from the files.
TEST_F(DataModule, SavedCatalogLoadsBackSortedOnImgIndex) {
  AddRow(3);
  AddRow(1, "/elsewhere/Capture_1.png", true);
  AddRow(2);
  LocateOrAppendExtraRow(*DC->TblExtra, 2);
  // LocateOrAppendExtraRow leaves the cursor on the row for image 2, which is the row Edit
  // changes.
  DC->TblExtra->Edit();
  DC->TblExtra->FieldByName("Title")->SetAsString("due");
  DC->TblExtra->Post();
  DC->SaveCatalog();

  for (bool onThread : {false, true}) {
    SCOPED_TRACE(onThread ? "on the start's thread" : "at once");
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
    BoxRecorder boxes;
    ASSERT_TRUE(LoadCatalog(onThread));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Indexes(*DC->TblScreens), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(DC->HighestImageIndex(), 3);
    // Indexes left the table at Eof, so the row has to be located before its fields are read.
    ASSERT_TRUE(DC->TblScreens->Locate("ImgIndex", TVariant(1), 0));
    EXPECT_EQ(DC->TblScreens->FieldByName("Path")->AsString(), "/elsewhere/Capture_1.png");
    EXPECT_TRUE(DC->TblScreens->FieldByName("Selected")->AsBoolean());
    ASSERT_TRUE(DC->TblExtra->Locate("ImgIndex", TVariant(2), 0));
    EXPECT_EQ(DC->TblExtra->FieldByName("Title")->AsString(), "due");
  }
}

// A table file the catalog cannot use: the error is shown, the table stays empty with its
// declared fields, and the file is never written over.
TEST_F(DataModule, UnusableTableFileIsReportedKeptEmptyAndNeverSavedOver) {
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
  };
  // Builds a well-formed table file with the given fields and one row, so a refusal is due to the
  // fields and not to damaged bytes. The value is set as the string 7, which suits a first field
  // of either integer or string type.
  const auto tableBytes = [](std::vector<std::pair<const char*, TFieldType>> fields) {
    TzorMemTable t;
    for (auto [name, type] : fields) t.FieldDefs().Add(name, type, type == ftString ? 20 : 0);
    t.Open();
    t.Append();
    t.Fields()[0]->SetAsString("7");
    t.Post();
    auto format = CreateCatalogFormat();
    TMemoryStream stream;
    t.SaveToStreamViaFormat(stream, format.get());
    return stream.TakeBytes();
  };
  const std::vector<Case> cases = {
      {"damaged", [] { return std::string("TPF0 not a table"); }},
      {"field missing",
       [&] { return tableBytes({{"ImgIndex", ftInteger}, {"Date", ftDateTime}, {"Path", ftString}}); }},
      {"field of another type",
       [&] {
         // All the names are present and ImgIndex alone has another type, string instead of
         // integer, so a check of names alone would let this file through.
         return tableBytes({{"ImgIndex", ftString}, {"Date", ftDateTime}, {"Path", ftString}, {"CursorX", ftInteger},
                            {"CursorY", ftInteger}, {"CursorID", ftInteger}, {"Width", ftInteger},
                            {"Height", ftInteger}, {"Selected", ftBoolean}});
       }},
  };
  for (const Case& c : cases) {
    for (bool onThread : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (onThread ? ", on the start's thread" : ", at once"));
      const std::string bytes = c.bytes();
      ASSERT_TRUE(WriteFileAtomically(ScreensDatPath(), bytes));
      // The previous pass left its added row in the table, so each pass starts from a reset
      // structure.
      DC->TblScreens->ResetStructure();
      BoxRecorder boxes;
      EXPECT_FALSE(LoadCatalog(onThread));
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find(ScreensDatPath()), std::string::npos);
      EXPECT_EQ(DC->TblScreens->RecordCount(), 0);
      EXPECT_EQ(DC->TblScreens->MissingField(), "");

      // With a row in memory there is something a save could write, and the refusal has to hold
      // all the same. The load must therefore be remembered as failed until the save.
      AddRow(1);
      EXPECT_THROW(DC->SaveCatalog(), std::exception);
      std::string onDisk;
      ASSERT_TRUE(ReadWholeFile(ScreensDatPath(), onDisk));
      EXPECT_EQ(onDisk, bytes);
      EXPECT_TRUE(fs::exists(ExtraDatPath())) << "the other table is still saved";
    }
  }
}

// Table files that are there but cannot be read (without read permission, another user's):
// the start names each with the system's reason and keeps them whole, as damaged ones; its
// repair, a capture and the close write nothing over them.
TEST_F(DataModule, TableFilesThatCannotBeReadAreToldAndKeptWhole) {
  test::MakeCaptureCatalog(3);
  test::SetCaptureMetadata(0, "Titolo", "testo", "kappa");
  DC->SaveCatalog();
  // The two table files come first because the code below changes the permissions of files[0] and
  // files[1] and expects the boxes in that order. The picture and thumbnail are there for the
  // final comparison of bytes.
  const std::vector<std::string> files = {ScreensDatPath(), ExtraDatPath(), ScreensFolder() + "Capture_0.bmp",
                                          ThumbnailFileName(0)};
  const auto bytesOf = [](const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
  };
  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(bytesOf(file));
  const struct {
    const char* what;
    mode_t mode;
    bool anotherUsers;
  } cases[] = {{"no read permission", 0, false}, {"another user's", 0600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool made = true;
    // Giving a file to another user takes privileges. Where chown fails, made becomes false and
    // the load is skipped for this case, but the owner and mode are still put back below.
    for (const std::string& file : {files[0], files[1]})
      made = made && ::chmod(file.c_str(), c.mode) == 0 &&
             (!c.anotherUsers || ::chown(file.c_str(), test::kAnotherUser, test::kAnotherUser) == 0);
    if (made) {
      DC->TblScreens->ResetStructure();
      DC->TblExtra->ResetStructure();
      BoxRecorder boxes;
      {
        // The superuser is not held back by file modes, so the test goes on only if the
        // permissions really bind. The block ends before the files are given back, since chown may
        // need the privileges again.
        test::BoundByFilePermissions bound;
        ASSERT_TRUE(bound.Binding());
        EXPECT_FALSE(LoadCatalog(true));  // with the start's repair of the capture folder
        // Refused before it is stored: an empty table's next index is an old capture's.
        const std::string refused = test::ErrorText<Exception>([] {
          StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), test::CapturePicture(9, 64, 48),
                       3, false, true, 0, 0);
        });
        EXPECT_NE(refused.find(ScreensDatPath()), std::string::npos) << refused;
        EXPECT_THROW(DC->SaveCatalog(), std::exception);
      }
      ASSERT_EQ(boxes.boxes.size(), 2u) << "the start repaired what it could not read";
      for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(boxes.boxes[i].text.find(files[i]), std::string::npos) << boxes.boxes[i].text;
        EXPECT_NE(boxes.boxes[i].text.find("Permission denied"), std::string::npos) << boxes.boxes[i].text;
      }
    }
    // Owner and mode are restored whether or not the case ran, because bytesOf must be able to
    // read the files and the next case starts from them.
    for (const std::string& file : {files[0], files[1]}) {
      ASSERT_EQ(::chown(file.c_str(), ::geteuid(), ::getegid()), 0);
      ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(bytesOf(files[i]), before[i]) << files[i];
    EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_3.bmp")) << "a capture was stored";
  }
}

// A table file read on the start's thread before the language file is loaded: its box gives
// the reason in the language loaded by the time it is shown.
TEST_F(DataModule, AFailureReadBeforeTheLanguageIsToldInIt) {
  // The order is the point here: messages are freed, the file is read and fails, the English lines
  // are loaded, and only then does LoadCatalog() show the box. A reason turned into text at the
  // time of the failure would miss the English wording.
  test::MakeCaptureCatalog(1);
  DC->SaveCatalog();
  ASSERT_EQ(::chmod(ScreensDatPath().c_str(), 0), 0);
  DC->TblScreens->ResetStructure();
  DC->TblExtra->ResetStructure();
  FreeMessages();
  BoxRecorder boxes;
  {
    test::BoundByFilePermissions bound;
    ASSERT_TRUE(bound.Binding());
    std::atomic<bool> read = false;
    DC->StartLoadingCatalog([&read] { read = true; });
    ASSERT_TRUE(test::WaitUntil([&read] { return read.load(); })) << "the load never said it was over";
  }
  TStringList english;
  english.Add("*Messages.CatalogoIllegibile=The catalog \"{0}\" cannot be loaded: {1}");
  english.Add("*Messages.FileNonLeggibile=Cannot open file \"{0}\".");
  english.Add("*Messages.MotivoAccessoNegato=access denied");
  LoadMessageLines(english);
  EXPECT_FALSE(DC->LoadCatalog());
  FreeMessages();
  ASSERT_EQ(::chmod(ScreensDatPath().c_str(), 0644), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The texts nest: the file message takes the path as {0}, the system's reason follows it, and
  // the whole becomes {1} of the catalog message. The reason is loaded as "access denied" but
  // starts a sentence here, so it appears with a capital.
  EXPECT_EQ(boxes.boxes[0].text, "The catalog \"" + ScreensDatPath() + "\" cannot be loaded: Cannot open file \"" +
                                     ScreensDatPath() + "\". Access denied");
}

// The metadata of captures about to be deleted leaves its file first; a file that cannot be
// written refuses the deletion and keeps every title in the table and in the file.
TEST_F(DataModule, MetadataOfDeletedCapturesLeavesItsFileOrTheDeletionIsRefused) {
  test::MakeCaptureCatalog(4);
  test::SetCaptureMetadata(3, "Titolo2", "testo 2", "kappa2");
  DC->SaveCatalog();
  std::string before;
  ASSERT_TRUE(ReadWholeFile(ExtraDatPath(), before));
  // Gives "none" when there is no row at all, which keeps a missing row apart from a row with an
  // empty title.
  const auto titleIn = [](TDataSet& extra, int n) {
    return extra.Locate("ImgIndex", TVariant(n), 0) ? extra.FieldByName("Title")->AsString() : std::string("none");
  };
  {
    test::BoundByFilePermissions bound;
    ASSERT_TRUE(bound.Binding());
    // The file can still be read but not written, and its folder is left as it was. The deletion
    // must be refused on the file's own permission.
    fs::permissions(ExtraDatPath(), fs::perms::owner_read);
    EXPECT_THROW(DC->RemoveMetadata({2, 3}), std::exception);
    fs::permissions(ExtraDatPath(), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(titleIn(*DC->TblExtra, 3), "Titolo2");
  std::string after;
  ASSERT_TRUE(ReadWholeFile(ExtraDatPath(), after));
  EXPECT_EQ(after, before);

  const std::vector<CaptureRow> removed = DC->RemoveMetadata({2, 3});
  EXPECT_EQ(titleIn(*DC->TblExtra, 3), "none");
  // Reads the files into separate tables, so this checks what is on disk and not what DC holds in
  // memory.
  EXPECT_EQ(titleIn(*LoadPrivateCatalog(ScreensDatPath(), ExtraDatPath()).Extra, 3), "none");
  // The rows returned by RemoveMetadata are all that is needed to undo it, and the restored title
  // is expected in the file without a separate save.
  DC->RestoreMetadata(removed);
  EXPECT_EQ(titleIn(*LoadPrivateCatalog(ScreensDatPath(), ExtraDatPath()).Extra, 3), "Titolo2");
}

// The second call for 5 finds the existing row, so three calls make two rows. The cursor must end
// on 5 although 2 was appended last, because callers edit the current row straight afterwards.
TEST_F(DataModule, LocateOrAppendExtraRowMakesOneRowPerImage) {
  TzorMemTable& extra = *DC->TblExtra;
  LocateOrAppendExtraRow(extra, 5);
  LocateOrAppendExtraRow(extra, 2);
  LocateOrAppendExtraRow(extra, 5);
  EXPECT_EQ(extra.RecordCount(), 2);
  EXPECT_EQ(extra.FieldByName("ImgIndex")->AsInteger(), 5);
  EXPECT_EQ(extra.FieldByName("Keys")->AsString(), "");
}

TEST_F(DataModule, CountSelectedImagesComplainsOnlyWhenNoneIsSelected) {
  AddRow(0);
  {
    // The block ends this recorder before the second one is made, so each sees only the boxes of
    // its own call.
    BoxRecorder boxes;
    EXPECT_EQ(CountSelectedImages(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Non è stata selezionata nessuna immagine.");
    EXPECT_EQ(boxes.boxes[0].caption, "Impossibile procedere");
  }
  AddRow(1, "", true);
  AddRow(2, "", true);
  BoxRecorder boxes;
  EXPECT_EQ(CountSelectedImages(), 2);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The unselected 900 x 900 row with index 4 counts as a record but must not reach any maximum. The
// maxima are taken separately: width 300 comes from image 1, height 70 from image 2, and the
// highest selected index is 2, not 4.
TEST_F(DataModule, SummaryCountsOnlySelectedRows) {
  EXPECT_EQ(CreateScreensSummary(*DC->TblScreens)->RecordCount, 0);
  AddRow(4, "", false, 900, 900);
  auto none = CreateScreensSummary(*DC->TblScreens);
  EXPECT_EQ(none->RecordCount, 1);
  EXPECT_EQ(none->SelectedCount, 0);
  EXPECT_EQ(none->MaxWidth + none->MaxHeight + none->MaxImgIndex, 0);
  AddRow(1, "", true, 300, 50);
  AddRow(2, "", true, 100, 70);
  auto some = CreateScreensSummary(*DC->TblScreens);
  EXPECT_EQ(some->RecordCount, 3);
  EXPECT_EQ(some->SelectedCount, 2);
  EXPECT_EQ(some->MaxWidth, 300);
  EXPECT_EQ(some->MaxHeight, 70);
  EXPECT_EQ(some->MaxImgIndex, 2);
  // The summary walks the table itself and leaves it at Eof, so the caller's current row is lost.
  EXPECT_TRUE(DC->TblScreens->Eof());
}

TEST_F(DataModule, ScreenshotEntryLoadsItsThumbnailWhenPresent) {
  TScreenshot missing(3, ThumbnailFileName(3), 45000.0, true);
  EXPECT_TRUE(missing.Thumbnail.isNull());
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  MakeThumbnail(picture, 3, true);
  TScreenshot present(3, ThumbnailFileName(3), 45000.0, true);
  EXPECT_EQ(present.Thumbnail.size(), QSize(256, 128));
}

// ---------------------------------------------------------------------------------------------
// Paths

using CatalogPaths = CatalogFixture;

TEST_F(CatalogPaths, DefaultCatalogLivesInTheUserDataFolder) {
  const std::string folder = UserDataFolder() + "Screenshots/";
  EXPECT_EQ(ScreensFolder(), folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ScreensDatPath(), folder + "Screens.dat");
  EXPECT_EQ(ExtraDatPath(), folder + "Extra.dat");
  EXPECT_EQ(DescriptorFile(7), folder + "Descriptors/Desc_7.scl");
  EXPECT_TRUE(fs::is_directory(folder + "Descriptors"));
  EXPECT_EQ(ThumbnailFileName(7), folder + "Thumbs/Thumb7.tmb");
  EXPECT_EQ(SchedulerFile(), UserDataFolder() + "Scheduler/Schedulator.scd");
  EXPECT_EQ(GetTempFolder(), UserDataFolder() + "Temp/");
}

// The two kinds of suffix follow different rules. A ".ravelo-tmp-" file goes whatever name stands
// before it, as with Notes.txt, but only in the folders the program writes: the copies in Own and
// elsewhere stay. A ".tmp" with six characters goes only after a name the program uses, so
// Capture_4.bmp.tmpAb12Cd is removed while notes.tmpAbC123 is kept.
TEST_F(CatalogPaths, InterruptedWritesAreRemovedFromTheFoldersTheProgramWrites) {
  ProgramSettings.DirectoryCattura = home_.Path() + "captures/";
  const std::string data = UserDataFolder();
  // Earlier versions named the temporary files ".tmp" and six letters: those beside the files the
  // program names go; a user's file of such a name stays.
  const std::string gone[] = {home_.Write("captures/Capture_4.bmp.tmpAb12Cd", "half a picture"),
                              home_.Write("captures/Thumbs/Thumb4.tmb.tmp0aZ9xQ", "half"),
                              home_.Write("captures/Descriptors/Desc_4.scl.tmpQQQQQQ", "half"),
                              home_.Write("captures/Notes.txt.ravelo-tmp-Ab12Cd", "half"),
                              data + "Config/Morvanta/Ravelo.ini.tmpXyZ123",
                              data + "Support.dat.tmp000000",
                              data + "Templates/Nota.scl.ravelo-tmp-Ab12Cd"};
  // These three entries are plain paths, unlike the ones home_.Write has already created, so their
  // folders and files are made here. Without them the check that they are gone would pass for
  // nothing.
  for (const std::string& path : {gone[4], gone[5], gone[6]}) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "half";
  }
  const std::string kept[] = {home_.Write("captures/Capture_4.bmp", "whole"),
                              home_.Write("captures/notes.tmpAbC123", "the user's"),
                              home_.Write("captures/Own/Notes.txt.ravelo-tmp-Ab12Cd", "a folder of the user's"),
                              home_.Write("elsewhere/Capture_5.bmp.ravelo-tmp-Ab12Cd", "not in our folders"),
                              data + "Templates/draft.tmpQwErTy"};
  std::ofstream(kept[4]) << "the user's";
  RemoveInterruptedWrites();
  for (const std::string& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

// The path is asked for before the folder is checked, since ScreensFolder() is expected to have
// made every missing level by the time it returns.
TEST_F(CatalogPaths, SetCaptureFolderIsCreatedWithItsParents) {
  ProgramSettings.DirectoryCattura = home_.Path() + "a/b/c/";
  EXPECT_EQ(ScreensFolder(), home_.Path() + "a/b/c/");
  EXPECT_TRUE(fs::is_directory(home_.Path() + "a/b/c"));
}

// Paths are judged after resolving dots and links, not by their text. So sub/../Capture_1.bmp is
// inside, sub/../../x climbs out, and escape/x is outside because escape links to another folder.
// cap2/x shares the letters of cap but is a sibling. Folders that do not exist yet, such as
// sub/new, still count as inside, while the base itself, a relative path and an empty one do not.
TEST_F(CatalogPaths, InsideFolderResolvesDotsAndLinkedFolders) {
  const std::string base = home_.Path() + "cap/";
  fs::create_directories(base + "sub");
  fs::create_directories(home_.Path() + "outside");
  fs::create_directory_symlink(home_.Path() + "outside", base + "escape");
  struct Case {
    std::string path;
    bool inside;
  };
  const std::vector<Case> cases = {
      {base + "Capture_1.bmp", true},      {base + "sub/../Capture_1.bmp", true},
      {base + "sub/new/x.bmp", true},      {base + "../x", false},
      {base + "sub/../../x", false},       {home_.Path() + "cap2/x", false},
      {base + "escape/x", false},          {base, false},
      {"relative/x", false},               {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInsideFolder(c.path, base), c.inside) << c.path;
}

// The result tells whether the file is gone from the capture folder, not whether this call removed
// it: deleting the same inside path twice gives true both times. A path outside gives false and
// its file stays.
TEST_F(CatalogPaths, DeleteCatalogFileTouchesOnlyTheCaptureFolder) {
  const std::string outside = home_.Write("keep.bmp", "x");
  const std::string inside = ScreensFolder() + "gone.bmp";
  std::ofstream(inside) << "x";
  EXPECT_FALSE(DeleteCatalogFile(outside));
  EXPECT_FALSE(DeleteCatalogFile(ScreensFolder() + "../../keep.bmp"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(DeleteCatalogFile(inside));
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(DeleteCatalogFile(inside)) << "a missing file is no failure";
  EXPECT_FALSE(DeleteCatalogFile(DescriptorsFolder())) << "never a folder";
}

}  // namespace
}  // namespace ravelo
