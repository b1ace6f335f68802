#include "catalog/CatalogJournal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "foundation/AtomicFile.h"
#include "foundation/DateTime.h"
#include "foundation/Exception.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/FilePermissions.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The catalog's captures as the next start reads them: "<n>" with "*" when ticked.
class Journal : public test::CatalogFixture {
 protected:
  Journal() { test::MakeCaptureCatalog(6); }

  static std::string Restarted() {
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    EXPECT_TRUE(DC->LoadCatalog());
    std::string rows;
    CatalogStore store = CatalogStore::Live();
    for (store.First(); !store.AtEnd(); store.Next())
      rows += std::to_string(store.ImgIndex()) + (store.Selected() ? "* " : " ");
    return rows;
  }
  static std::string PathOf(int n) {
    CatalogStore store = CatalogStore::Live();
    return store.Locate(n) ? fs::path(store.Path()).filename().string() : "none";
  }
  static bool HasMetadata(int n) {
    TDataSet& extra = *DC->TblExtra;
    for (extra.First(); !extra.Eof(); extra.Next())
      if (extra.FieldByName("ImgIndex")->AsInteger() == n) return true;
    return false;
  }

  TCatalogJournal journal = DC->Journal();
};

// Ticks, a deletion and an in-place batch's new file, journalled as the window does, reach the
// next start over the unchanged "Screens.dat", as often as it starts.
TEST_F(Journal, TheStartReplaysEveryChangeOverTheTableItRead) {
  const std::string folder = ScreensFolder();
  journal.AllSelected(true);
  journal.Selected(2, false);
  journal.Deleted({0, 3});  // the window deletes the files once this is written
  fs::remove(folder + "Capture_3.bmp");
  SaveBmpFile(test::CapturePicture(40, 64, 48), folder + "Capture_4.BMP");
  const auto past = fs::last_write_time(ThumbnailFileName(4)) - std::chrono::hours(1);
  fs::last_write_time(ThumbnailFileName(4), past);
  fs::last_write_time(ThumbnailFileName(5), past);
  journal.PathChanged(4, folder + "Capture_4.BMP");

  for (int start = 0; start < 2; ++start) {
    EXPECT_EQ(Restarted(), "1* 2 4* 5* ") << start;
    EXPECT_EQ(PathOf(4), "Capture_4.BMP");
    EXPECT_FALSE(HasMetadata(0)) << "the deleted capture's metadata";
    for (const std::string& gone : {folder + "Capture_0.bmp", ThumbnailFileName(0), ThumbnailFileName(3)})
      EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_FALSE(fs::exists(ThumbnailFileName(4))) << "made before its picture was replaced";
    EXPECT_TRUE(fs::exists(ThumbnailFileName(5))) << "its capture has no new file";
  }
}

// A capture without metadata goes, whichever way it is deleted, and the metadata of the one
// after it stays: in memory, in "Extra.dat" and after the next start.
TEST_F(Journal, DeletingACaptureWithoutMetadataKeepsTheMetadataOfTheOthers) {
  const std::function<void()> deletions[] = {
      [] { EXPECT_TRUE(DeleteImage(*DC->TblScreens, *DC->TblExtra, 4)); },
      [] {
        test::SelectCaptures({4});
        EXPECT_EQ(DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra), 1);
      },
      [this] {
        journal.Deleted({4});
        EXPECT_EQ(Restarted(), "0 1 2 3 5 ");
      },
  };
  for (std::size_t way = 0; way < std::size(deletions); ++way) {
    test::SetCaptureMetadata(5, "Titolo2", "", "kappa2");
    DC->SaveCatalog();
    deletions[way]();
    CatalogStore store = CatalogStore::Live();
    ASSERT_TRUE(store.LocateMetadata(5)) << way;
    EXPECT_EQ(store.Keys() + "|" + store.Title(), "kappa2|Titolo2") << way;
    EXPECT_FALSE(HasMetadata(4)) << way;
    DC->SaveCatalog();
    EXPECT_EQ(Restarted(), "0 1 2 3 5 ") << way;
    ASSERT_TRUE(CatalogStore::Live().LocateMetadata(5)) << way << ": lost from Extra.dat";
    // The next way starts from the same catalog.
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    fs::remove_all(ScreensFolder());
    test::MakeCaptureCatalog(6);
  }
}

// Once "Screens.dat" is written whole (by the next capture, say), the changes before are in it
// and the journal no longer applies; the next change starts it anew. A save of the whole
// catalog empties it.
TEST_F(Journal, AJournalOfAnEarlierTableFileIsNotReplayed) {
  journal.Selected(1, true);
  CatalogStore live = CatalogStore::Live();
  ASSERT_TRUE(live.Locate(3));
  live.SetSelected(true);
  DC->SaveScreensTable();  // with capture 1 unticked in memory, and capture 3 ticked
  EXPECT_EQ(Restarted(), "0 1 2 3* 4 5 ");
  journal.Selected(2, true);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(CatalogJournalPath(ScreensDatPath()), text));
  EXPECT_EQ(text.substr(text.find('\n') + 1), "S 2 1\n");
  EXPECT_EQ(Restarted(), "0 1 2* 3* 4 5 ");
  DC->SaveCatalog();
  EXPECT_FALSE(fs::exists(CatalogJournalPath(ScreensDatPath())));
  EXPECT_EQ(Restarted(), "0 1 2* 3* 4 5 ");
}

// A disk mounted again under another device, or one that numbers its files afresh, keeps the
// journal of its catalog, and so does a journal an earlier version wrote there.
TEST_F(Journal, AJournalStillFollowsItsTableFileAfterTheDiskIsMountedAgain) {
  const std::string table = ScreensDatPath(), file = CatalogJournalPath(table);
  const struct {
    const char* what;
    std::function<void()> remount;
  } cases[] = {
      {"the file numbered afresh",
       [&] {
         const auto changed = fs::last_write_time(table);
         fs::copy_file(table, table + ".new");
         fs::last_write_time(table + ".new", changed);
         fs::rename(table + ".new", table);
       }},
      {"the folder copied onto a disk that keeps whole seconds",
       [&] {
         const auto changed = fs::last_write_time(table);
         fs::last_write_time(table, std::chrono::floor<std::chrono::seconds>(changed) - std::chrono::hours(1));
       }},
      {"the second version's journal, the table's time changed since",
       [&] {
         std::string text;
         ASSERT_TRUE(ReadWholeFile(file, text));
         std::istringstream header(text.substr(0, text.find('\n')));
         std::string ravelo, word, version, size, crc;
         header >> ravelo >> word >> version >> size >> crc;
         ASSERT_EQ(version, "3") << text;
         ASSERT_TRUE(WriteFileAtomically(file, "Ravelo journal 2 " + size + " 1700000000 5 " + crc +
                                                   text.substr(text.find('\n'))));
         fs::last_write_time(table, fs::last_write_time(table) - std::chrono::hours(2));
       }},
      {"an earlier version's journal on another device",
       [&] {
         struct stat st {};
         ASSERT_EQ(::stat(table.c_str(), &st), 0);
         std::string text;
         ASSERT_TRUE(ReadWholeFile(file, text));
         const std::string header = "Ravelo journal 1 " + std::to_string(st.st_dev + 1) + " " +
                                    std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                                    std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec);
         ASSERT_TRUE(WriteFileAtomically(file, header + text.substr(text.find('\n'))));
       }},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    journal.Selected(1, true);
    journal.Deleted({2});
    c.remount();
    EXPECT_EQ(Restarted(), "0 1* 3 4 5 ") << c.what;
    journal.Selected(3, true);
    EXPECT_EQ(Restarted(), "0 1* 3* 4 5 ") << c.what << ": the next change started the journal anew";
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    fs::remove_all(ScreensFolder());
    test::MakeCaptureCatalog(6);
  }
}

// A program killed while it wrote a line leaves it cut short; what follows a line that is not
// a change is not trusted either.
TEST_F(Journal, TheReplayEndsAtALineThatIsNotWhole) {
  for (const std::string tail : {"S 3", "S 3 1", "X 3 1\nS 4 1\n", "S three 1\nS 4 1\n", "P 3\n"}) {
    fs::remove(CatalogJournalPath(ScreensDatPath()));
    journal.Selected(1, true);
    std::ofstream(CatalogJournalPath(ScreensDatPath()), std::ios::app) << tail;
    EXPECT_EQ(Restarted(), "0 1* 2 3 4 5 ") << tail;
  }
}

// A journal whose last line an earlier write left cut (a full disk, a kill, a hand) takes the
// next changes after its last whole line; a start that meets a line that is not a change
// replays what comes before it and drops the rest, so that the changes after it count.
TEST_F(Journal, ChangesAfterALineLeftCutAreReplayed) {
  const std::string file = CatalogJournalPath(ScreensDatPath());
  const auto contents = [&file] {
    std::string text;
    ReadWholeFile(file, text);
    return text;
  };
  const struct {
    const char* what;
    std::function<void(TCatalogJournal&)> cut;
    bool restart;
  } cases[] = {
      {"a full disk",
       [&](TCatalogJournal& writer) {
         // The file may grow by 3 bytes only: the write stops inside the line.
         const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
         const rlimit full{static_cast<rlim_t>(fs::file_size(file) + 3), RLIM_INFINITY};
         const std::string before = contents();
         ::signal(SIGXFSZ, SIG_IGN);
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
         EXPECT_THROW(writer.Selected(3, true), Exception);
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
         EXPECT_EQ(contents(), before) << "the refused change left part of its line";
       },
       false},
      {"a line cut by hand", [&](TCatalogJournal&) { std::ofstream(file, std::ios::app) << "S 3"; }, false},
      {"a line that is not a change", [&](TCatalogJournal&) { std::ofstream(file, std::ios::app) << "X 3 1\n"; },
       true},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    journal.AllSelected(true);
    c.cut(journal);
    if (c.restart) {
      EXPECT_EQ(Restarted(), "0* 1* 2* 3* 4* 5* ") << c.what;
    }
    journal.AllSelected(false);
    journal.Selected(5, true);
    journal.Deleted({5});
    EXPECT_EQ(Restarted(), "0 1 2 3 4 ") << c.what;
    EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_5.bmp")) << c.what;
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    fs::remove_all(ScreensFolder());
    test::MakeCaptureCatalog(6);
  }
}

// Each change is on the disk, flushed, before it counts; one whose flush fails is refused and
// leaves the journal as it was, so that no start replays it.
TEST_F(Journal, AChangeIsFlushedBeforeItCountsAndOneThatIsNotIsDropped) {
  const std::string file = CatalogJournalPath(ScreensDatPath());
  std::vector<std::string> flushed;
  const auto read = [&file] {
    std::string text;
    ReadWholeFile(file, text);
    return text;
  };
  struct Restore {
    ~Restore() { SetCatalogJournalFlush(::fdatasync); }
  } restore;
  SetCatalogJournalFlush([&](int fd) {
    flushed.push_back(read());
    return ::fdatasync(fd);
  });
  journal.Selected(1, true);
  journal.Deleted({2});
  ASSERT_EQ(flushed.size(), 2u) << "a change was not flushed";
  EXPECT_TRUE(flushed[0].ends_with("\nS 1 1\n")) << flushed[0];
  EXPECT_TRUE(flushed[1].ends_with("\nS 1 1\nD 2\n")) << flushed[1];

  const std::string before = read();
  SetCatalogJournalFlush([](int) {
    errno = EIO;
    return -1;
  });
  EXPECT_THROW(journal.Selected(4, true), Exception);
  EXPECT_EQ(read(), before);
  SetCatalogJournalFlush(::fdatasync);
  EXPECT_EQ(Restarted(), "0 1* 3 4 5 ");
}

TEST_F(Journal, AChangeThatCannotBeWrittenIsRefusedWithTheFilesName) {
  fs::create_directories(CatalogJournalPath(ScreensDatPath()));
  try {
    journal.Selected(1, true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(CatalogJournalPath(ScreensDatPath())), std::string::npos) << e.what();
  }
}

// A journal cannot be tied to a "Screens.dat" it cannot read, nor told to follow it: a change
// made then is refused by naming that file, and no journal is started; once the file can be
// read, the next change starts one that the start replays.
TEST_F(Journal, AChangeWhileTheTableFileCannotBeReadIsRefused) {
  const std::string screens = ScreensDatPath();
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  fs::permissions(screens, fs::perms::none);
  try {
    journal.Selected(1, true);
    ADD_FAILURE() << "the change was recorded";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(screens), std::string::npos) << e.what();
  }
  fs::permissions(screens, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(CatalogJournalPath(screens)) && fs::file_size(CatalogJournalPath(screens)) > 0)
      << "a journal was started";
  journal.Selected(2, true);
  EXPECT_EQ(Restarted(), "0 1 2* 3 4 5 ");
}

// What the capture folder holds at the catalog's own names is never followed out of it: a link
// planted there (by anyone who may write a shared folder) is refused with its name and kept,
// and the file it names stays as it was, through a change, a save and a close.
TEST_F(Journal, ALinkAtACatalogFileIsRefusedAndKept) {
  const std::string victim = home_.Write("bashrc", "export PATH=/usr/bin\n");
  journal.Selected(0, true);
  for (const std::string& file : {CatalogJournalPath(ScreensDatPath()), ScreensDatPath(), ExtraDatPath()}) {
    SCOPED_TRACE(file);
    const std::string kept = file + ".kept";
    fs::rename(file, kept);
    fs::create_symlink(victim, file);
    try {
      journal.Selected(1, true);
      DC->SaveCatalog();
      ADD_FAILURE() << "nothing was refused";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(home_.Read("bashrc"), "export PATH=/usr/bin\n");
    fs::remove(file);
    fs::rename(kept, file);
  }

  // A table that is a link loop is named at start and kept, not taken for an empty catalog.
  const std::string table = ScreensDatPath();
  fs::rename(table, table + ".kept");
  fs::create_symlink(table, table);
  DC->TblScreens->ResetStructure();
  {
    test::BoxRecorder boxes;
    EXPECT_FALSE(DC->LoadCatalog());
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.boxes[0].text.find(table), std::string::npos) << boxes.boxes[0].text;
  }
  EXPECT_THROW(DC->SaveCatalog(), std::exception);
  EXPECT_TRUE(fs::is_symlink(table));
}

// A file at the journal's name whose first line is not a journal's (a hard link to a file of
// the user's, say) is never cut short: it is set aside, the change refused naming where it
// went, and the next change starts the journal.
TEST_F(Journal, AFileThatIsNotAJournalIsSetAsideAndKeptWhole) {
  const std::string victim = home_.Write("profile", "umask 022\n"), file = CatalogJournalPath(ScreensDatPath());
  fs::create_hard_link(victim, file);
  try {
    journal.Selected(1, true);
    ADD_FAILURE() << "the change was made";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(ScreensFolder() + "Recovered/Screens.jrn"), std::string::npos) << e.what();
  }
  EXPECT_EQ(home_.Read("profile"), "umask 022\n");
  journal.Selected(2, true);
  EXPECT_EQ(Restarted(), "0 1 2* 3 4 5 ");
}

// A journal the start cannot read (another user's, a link) holds changes the table lacks:
// the start names it, keeps it and refuses the table, as a table it cannot read, also with no
// "Screens.dat" beside it (no table file is made that would lose the journal's changes); once
// it can be read, its changes come back.
TEST_F(Journal, AJournalTheStartCannotReadIsNamedKeptAndRefusesTheCatalog) {
  const std::string table = ScreensDatPath(), file = CatalogJournalPath(table);
  journal.Deleted({4});
  journal.Selected(1, true);
  const std::string before = [&file] {
    std::string text;
    ReadWholeFile(file, text);
    return text;
  }();
  test::BoundByFilePermissions bound;
  ASSERT_TRUE(bound.Binding());
  for (const std::string how : {"unreadable", "a link", "unreadable, without its table"}) {
    SCOPED_TRACE(how);
    const bool withoutTable = how.ends_with("table");
    if (withoutTable) fs::rename(table, table + ".away");
    if (how[0] == 'u') {
      fs::permissions(file, fs::perms::none);
    } else {
      fs::rename(file, file + ".real");
      fs::create_symlink(file + ".real", file);
    }
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    {
      test::BoxRecorder boxes;
      EXPECT_FALSE(DC->LoadCatalog());
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find(file), std::string::npos) << boxes.boxes[0].text;
    }
    EXPECT_EQ(DC->TblScreens->RecordCount(), 0);
    EXPECT_THROW(DC->SaveCatalog(), std::exception);
    if (withoutTable) {
      EXPECT_FALSE(fs::exists(table)) << "a table file was written";
      fs::rename(table + ".away", table);
    }
    if (how[0] == 'u') {
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    } else {
      EXPECT_TRUE(fs::is_symlink(file));
      fs::remove(file);
      fs::rename(file + ".real", file);
    }
    std::string after;
    ASSERT_TRUE(ReadWholeFile(file, after));
    EXPECT_EQ(after, before);
    DC->TblScreens->ForgetFailedLoad();
    EXPECT_EQ(Restarted(), "0 1* 2 3 5 ");
  }
}

// One checked capture is named as its strip row names it, wherever the strip stands; more are
// counted.
TEST(DeleteQuestion, NamesTheOneCaptureOrHowManyGoInEveryLanguage) {
  auto screens = CreateScreensTable();
  screens->Open();
  for (int n = 0; n < 40; ++n) {
    screens->Append();
    screens->FieldByName("ImgIndex")->SetAsInteger(n);
    screens->FieldByName("Date")->SetAsDateTime(45000.5 + n);
    screens->Post();
  }
  const std::string date = RegionalDateText(45033.5);
  for (const auto& [language, one, twenty] :
       {std::tuple{"Italiano", "Eliminare l'immagine selezionata (Capture 33, " + date + ")?",
                   "Eliminare le 20 immagini selezionate?"},
        std::tuple{"English", "Delete the checked image (Capture 33, " + date + ")?", "Delete the 20 checked images?"}}) {
    LoadMessages(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + language + ".lng");
    for (int n = 0; n < 40; ++n) SetImageSelected(*screens, n, n == 33);
    EXPECT_EQ(DeleteQuestion(*screens), one);
    for (int n = 0; n < 40; ++n) SetImageSelected(*screens, n, n % 2 == 0);
    EXPECT_EQ(DeleteQuestion(*screens), twenty);
  }
  FreeMessages();
}

}  // namespace
}  // namespace ravelo
