#include "catalog/Capturerepair.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/CatalogStore.h"
#include "catalog/Classiappoggio.h"
#include "foundation/AtomicFile.h"
#include "foundation/DateTime.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "tests/app/KilledProgram.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/EventPump.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/BoxRecorder.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Every file below folder with its bytes, by its path below folder.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes;
    ReadWholeFile(entry.path().string(), bytes);
    contents[entry.path().lexically_relative(folder).string()] = bytes;
  }
  return contents;
}

std::string Listed(const std::vector<TCaptureFile>& files) {
  std::vector<std::string> names;
  for (const TCaptureFile& file : files)
    names.push_back(std::to_string(file.ImgIndex) + ":" + fs::path(file.Path).filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

class CaptureRepair : public test::CatalogFixture {
 protected:
  CaptureRepair() {
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.PreviewStrategy = 1;
  }

  static void SaveBmp(int n, int w, int h) {
    SaveBmpFile(test::CapturePicture(n, w, h), ScreensFolder() + CaptureFileName(n) + ".bmp");
  }
  static std::string Row(int n) {
    CatalogStore store = CatalogStore::Live();
    if (!store.Locate(n)) return "none";
    return fs::path(store.Path()).filename().string() + " " + std::to_string(store.Width()) + "x" +
           std::to_string(store.Height());
  }
};

TEST_F(CaptureRepair, ListsTheFilesNamedAsTheStoreNamesThem) {
  const std::string folder = ScreensFolder();
  for (const char* name : {"Capture_0.bmp", "Capture_12.png", "Capture_2147483647.bmp", "Capture_012.bmp",
                           "Capture_5.BMP", "Capture_x.bmp", "Capture_.png", "Capture_-1.bmp", "Capture_3.jpg",
                           "Capture_99999999999.bmp", "Capture_3.bmp.tmpAb12Cd", "Screens.dat", "Capture_4"})
    std::ofstream(folder + name) << "x";
  fs::create_directories(folder + "Capture_7.png");
  fs::create_symlink(folder + "Capture_0.bmp", folder + "Capture_8.bmp");
  EXPECT_EQ(Listed(ListCaptureFiles(folder)),
            "0:Capture_0.bmp 12:Capture_12.png 2147483647:Capture_2147483647.bmp 5:Capture_5.BMP ");
  EXPECT_TRUE(ListCaptureFiles(folder + "missing/").empty());
}

// Files that no row names: those of an index without a row that read as a whole picture, by
// their content, are taken in at their index with a thumbnail, under their format's extension;
// the others, a second file of an index and a file beside the one a capture's row names (an
// in-place batch's new file), are moved whole into the recovered folder, and a thumbnail left
// without its capture goes. No file is removed.
TEST_F(CaptureRepair, TakesInWhatReadsAndSetsTheRestAside) {
  test::MakeCaptureCatalog(3);
  const std::string folder = ScreensFolder(), recovered = folder + kRecoveredFolder;
  SaveBmp(4, 50, 40);  // a BMP store killed before its thumbnail
  QImage png(30, 20, QImage::Format_ARGB32);
  png.fill(Qt::red);
  ASSERT_TRUE(png.save(QString::fromStdString(folder + "Capture_6.png")));
  std::ofstream(ThumbnailFileName(6)) << "the thumbnail its store wrote";
  const std::string bmp = EncodeBmp(test::CapturePicture(7, 50, 40));
  std::ofstream(folder + "Capture_7.bmp", std::ios::binary) << bmp.substr(0, bmp.size() / 2);
  std::ofstream(ThumbnailFileName(7)) << "thumbnail of a damaged file";
  std::ofstream(folder + "Capture_1.png") << "the other format of capture 1";
  fs::copy_file(folder + "Capture_4.bmp", folder + "Capture_4.png");
  fs::copy_file(folder + "Capture_4.bmp", folder + "Capture_9.png");  // a BMP under a PNG's name
  std::ofstream(folder + "Capture_10.bmp") << "a note, not a picture";
  fs::create_directories(recovered);
  std::ofstream(recovered + "Capture_10.bmp") << "set aside by an earlier start";
  struct stat written {};
  ASSERT_EQ(::stat((folder + "Capture_4.bmp").c_str(), &written), 0);
  const auto before = FolderContents(folder);

  const TCaptureRepair repair = RepairInterruptedStores(*DC->TblScreens, ScreensDatPath(), DC->SaveFormat.get(),
                                                        ListCaptureFiles(folder));
  EXPECT_EQ(repair.Adopted, (std::vector<int>{4, 6, 9}));
  std::vector<std::string> moved;
  for (const TSetAsideFile& file : repair.SetAside)
    moved.push_back(fs::path(file.From).filename().string() + " > " + fs::path(file.To).lexically_relative(folder).string());
  EXPECT_EQ(moved, (std::vector<std::string>{"Capture_1.png > Recovered/Capture_1.png",
                                             "Capture_4.png > Recovered/Capture_4.png",
                                             "Capture_7.bmp > Recovered/Capture_7.bmp",
                                             "Capture_10.bmp > Recovered/Capture_10-1.bmp"}));
  EXPECT_EQ(Row(4), "Capture_4.bmp 50x40");
  EXPECT_EQ(Row(6), "Capture_6.png 30x20");
  EXPECT_EQ(Row(9), "Capture_9.bmp 50x40");
  EXPECT_EQ(Row(7), "none");
  EXPECT_EQ(Row(10), "none");
  EXPECT_EQ(Row(1), "Capture_1.bmp 64x48");
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(4)).size(), QSize(50, 40));
  EXPECT_EQ(LoadBmpFile(ThumbnailFileName(9)).size(), QSize(50, 40));
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(ThumbnailFileName(6), kept));
  EXPECT_EQ(kept, "the thumbnail its store wrote");
  EXPECT_FALSE(fs::exists(ThumbnailFileName(7))) << "the thumbnail of a capture that went aside";

  // Every file is still there, byte for byte, where the repair says.
  const auto after = FolderContents(folder);
  const std::map<std::string, std::string> renamed = {{"Capture_9.png", "Capture_9.bmp"},
                                                      {"Capture_1.png", "Recovered/Capture_1.png"},
                                                      {"Capture_4.png", "Recovered/Capture_4.png"},
                                                      {"Capture_7.bmp", "Recovered/Capture_7.bmp"},
                                                      {"Capture_10.bmp", "Recovered/Capture_10-1.bmp"}};
  for (const auto& [name, bytes] : before) {
    if (name == "Screens.dat" || name.rfind("Thumbs/", 0) == 0) continue;
    const auto to = renamed.find(name);
    const std::string now = to == renamed.end() ? name : to->second;
    EXPECT_TRUE(after.count(now) && after.at(now) == bytes) << name << " is not whole at " << now;
    if (to != renamed.end()) {
      EXPECT_FALSE(fs::exists(folder + name)) << name;
    }
  }

  CatalogStore store = CatalogStore::Live();
  ASSERT_TRUE(store.Locate(4));
  EXPECT_NEAR(ToUnixTime(store.Date()), written.st_mtime, 1) << "the file's time";
  auto disk = CreateScreensTable();
  disk->LoadFromFileViaFormat(ScreensDatPath(), CreateCatalogFormat().get());
  EXPECT_EQ(disk->RecordCount(), 6) << "Screens.dat holds the captures taken in";

  const TCaptureRepair again = RepairInterruptedStores(*DC->TblScreens, ScreensDatPath(), DC->SaveFormat.get(),
                                                       ListCaptureFiles(folder));
  EXPECT_TRUE(again.Adopted.empty() && again.SetAside.empty()) << "a second start finds nothing to do";
}

// A file the repair can neither take in nor move (a file of the user's named "Recovered" stands
// where the folder goes) stays where it is with the reason; a catalog that cannot be saved keeps
// the list of what was moved and tells why.
TEST_F(CaptureRepair, WhatCouldNotBeMovedOrSavedIsToldWithTheRest) {
  test::MakeCaptureCatalog(2);
  const std::string folder = ScreensFolder(), unsaved = folder + "gone/Screens.dat";
  std::ofstream(folder + "Recovered") << "a file of the user's";
  std::ofstream(folder + "Capture_5.bmp") << "a note, not a picture";
  SaveBmp(6, 20, 10);
  TCaptureRepair repair =
      RepairInterruptedStores(*DC->TblScreens, ScreensDatPath(), DC->SaveFormat.get(), ListCaptureFiles(folder));
  EXPECT_EQ(repair.Adopted, std::vector<int>{6});
  EXPECT_TRUE(repair.SetAside.empty());
  ASSERT_EQ(repair.Kept.size(), 1u);
  EXPECT_EQ(repair.Kept[0].Path, folder + "Capture_5.bmp");
  EXPECT_EQ(repair.Kept[0].Error, ENOTDIR);
  EXPECT_FALSE(repair.Failure);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(folder + "Capture_5.bmp", bytes));
  EXPECT_EQ(bytes, "a note, not a picture");

  fs::remove(folder + "Recovered");
  SaveBmp(7, 20, 10);
  repair = RepairInterruptedStores(*DC->TblScreens, unsaved, DC->SaveFormat.get(), ListCaptureFiles(folder));
  EXPECT_EQ(repair.Adopted, std::vector<int>{7});
  ASSERT_EQ(repair.SetAside.size(), 1u);
  EXPECT_EQ(repair.SetAside[0].To, folder + "Recovered/Capture_5.bmp");
  // The start repairs before the language is read: the failure is worded when it is told.
  LoadMessages(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/Italiano.lng");
  const std::string told = ExceptionText(repair.Failure);
  FreeMessages();
  EXPECT_EQ(told.find("Impossibile creare il file \"" + unsaved + "\". "), 0u) << told;
  EXPECT_EQ(Row(7), "Capture_7.bmp 20x10") << "the row stays in the table";
}

// The start's box names what the repair did: what went aside and where, what stayed and why, a
// catalog it could not save; a long list names its first files and the log, so that the box
// fits the screen.
TEST_F(CaptureRepair, TheStartsBoxTellsWhatWasMovedOrWhyNot) {
  const std::string folder = ScreensFolder();
  for (int n = 100; n < 220; ++n) std::ofstream(folder + CaptureFileName(n) + ".bmp") << "a note";
  test::BoxRecorder boxes;
  DC->StartLoadingCatalog(nullptr);
  ASSERT_TRUE(DC->LoadCatalog());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& moved = boxes.boxes[0].text;
  EXPECT_EQ(boxes.boxes[0].caption, "Ravelo 1.5.8 - File messi da parte");
  EXPECT_EQ(boxes.boxes[0].flags, kMbInformation);
  EXPECT_EQ(moved.find("Nella cartella delle catture " + folder + " c'erano file"), 0u) << moved;
  EXPECT_NE(moved.find("\nCapture_100.bmp \xE2\x86\x92 Recovered/Capture_100.bmp\n"), std::string::npos) << moved;
  EXPECT_NE(moved.find("\ne altri 110 file\n"), std::string::npos) << moved;
  EXPECT_NE(moved.find(TLog(DebugFolder()).FileName()), std::string::npos) << "the log of the whole list";
  EXPECT_EQ(std::count(moved.begin(), moved.end(), '\n'), 13) << moved;

  boxes.boxes.clear();
  for (const int n : {300, 301}) std::ofstream(folder + CaptureFileName(n) + ".bmp") << "a note";
  fs::rename(folder + "Recovered", folder + "Recuperati");
  std::ofstream(folder + "Recovered") << "a file of the user's";
  DC->StartLoadingCatalog(nullptr);
  ASSERT_TRUE(DC->LoadCatalog());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].flags, kMbError);
  EXPECT_EQ(boxes.boxes[0].text, "Nella cartella delle catture " + folder + " ci sono file con il nome di una cattura "
                                 "che il catalogo non ha potuto accogliere e che non \xC3\xA8 stato possibile spostare "
                                 "in " + folder + "Recovered/: restano dove sono.\nCapture_300.bmp (Not a directory)"
                                 "\nCapture_301.bmp (Not a directory)");
}

// Files set aside by a start or a restore that ended before its box (a kill, an exit) are named by
// the next start's box, each with why, with what that start set aside; once a box has named them,
// no later box does. A file the user has taken out of the recovered folder meanwhile is not named.
TEST_F(CaptureRepair, FilesSetAsideByAStartEndedBeforeItsBoxAreNamedByTheNext) {
  const std::string folder = ScreensFolder();
  for (const int n : {5, 6}) std::ofstream(folder + CaptureFileName(n) + ".bmp") << "a note";
  RepairInterruptedStores(*DC->TblScreens, ScreensDatPath(), DC->SaveFormat.get(), ListCaptureFiles(folder));
  std::ofstream(folder + "Capture_8.bmp") << "a capture the archive did not hold";
  SetAsideCaptureFiles({{8, folder + "Capture_8.bmp"}});
  fs::remove(folder + kRecoveredFolder + "Capture_6.bmp");
  std::ofstream(folder + "Capture_7.bmp") << "a note";

  test::BoxRecorder boxes;
  for (int start = 0; start < 2; ++start) {
    DC->StartLoadingCatalog(nullptr);
    ASSERT_TRUE(DC->LoadCatalog());
  }
  ASSERT_EQ(boxes.boxes.size(), 1u) << "the files were named by no box, or by two";
  const std::string& moved = boxes.boxes[0].text;
  EXPECT_NE(moved.find("\nCapture_5.bmp \xE2\x86\x92 Recovered/Capture_5.bmp\n"), std::string::npos) << moved;
  EXPECT_NE(moved.find("\nCapture_7.bmp \xE2\x86\x92 Recovered/Capture_7.bmp"), std::string::npos) << moved;
  EXPECT_EQ(moved.find("Capture_6"), std::string::npos) << moved;
  const std::size_t repaired = moved.find("Nella cartella delle catture " + folder + " c'erano file");
  ASSERT_NE(repaired, std::string::npos) << moved;
  EXPECT_EQ(moved.rfind("Il ripristino ha sostituito il catalogo", 0), 0u) << moved;
  EXPECT_LT(moved.find("\nCapture_8.bmp \xE2\x86\x92 Recovered/Capture_8.bmp"), repaired) << "told as the restore's: " << moved;
  EXPECT_GT(moved.find("\nCapture_5.bmp"), repaired) << "told as the repair's: " << moved;
}

TEST_F(CaptureRepair, LeavesACatalogThatFailedToLoadAlone) {
  SaveBmp(0, 20, 10);
  std::ofstream(ScreensDatPath()) << "not a table file";
  {
    test::BoxRecorder boxes;
    ASSERT_FALSE(DC->LoadCatalog());
  }
  const TCaptureRepair repair = RepairInterruptedStores(*DC->TblScreens, ScreensDatPath(), DC->SaveFormat.get(),
                                                        ListCaptureFiles(ScreensFolder()));
  EXPECT_TRUE(repair.Adopted.empty());
  EXPECT_EQ(DC->TblScreens->RecordCount(), 0);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(ScreensDatPath(), bytes));
  EXPECT_EQ(bytes, "not a table file");
}

// ---------------------------------------------------------------------------------------------
// Stores killed at every step, then the next start

// A store in a process of its own, killed with SIGKILL at one step of one store; then the next
// start of the program, as far as the catalog goes: the leftovers of interrupted writes removed,
// the catalog read, the window shown with its strip.
class KilledStore : public CaptureRepair {
 protected:
  struct Moment {
    const char* kind;  // "bmp", "png" or "series"
    int stopping;      // the store killed, counting from 0
    TStoreStep step;
  };

  ~KilledStore() override {
    window.reset();
    FormRaveloMain = nullptr;
  }

  // Runs the helper up to the moment and kills it there; false when it ended before.
  bool StoreAndKill(const Moment& moment, int stores) {
    const std::string said = test::RunAndKillOnceSaid(
        {RAVELO_STORE_KILL_HELPER, ScreensFolder(), moment.kind, std::to_string(stores),
         std::to_string(moment.stopping), std::to_string(static_cast<int>(moment.step))},
        {"stopped", "done"});
    return said == "stopped\n";
  }

  // The program's next start, up to its strip.
  void Start() { test::StartAgain(window, 900); }

  // Every capture file has its row, and every row its file and, once shown, its thumbnail.
  void ExpectEveryFileHasItsRowAndThumbnail(const std::string& when) {
    // The strip makes the missing thumbnails away from the window, each row taking its own as
    // it is written.
    test::PumpUntil([this] {
      const auto& entries = window->CatalogView().StripEntries;
      return std::none_of(entries.begin(), entries.end(), [](const auto& entry) { return entry->Thumbnail.isNull(); });
    });
    std::map<std::string, int> rows;
    CatalogStore store = CatalogStore::Live();
    for (store.First(); !store.AtEnd(); store.Next()) rows[store.Path()] = store.ImgIndex();
    for (const TCaptureFile& file : ListCaptureFiles(ScreensFolder())) {
      EXPECT_EQ(rows.count(file.Path), 1u) << when << ": " << file.Path << " has no row";
      EXPECT_TRUE(fs::exists(ThumbnailFileName(file.ImgIndex))) << when << ": " << file.Path << " has no thumbnail";
    }
    for (const auto& [path, n] : rows) EXPECT_TRUE(fs::exists(path)) << when << ": row " << n << " has no file";
    std::vector<int> shown;
    for (const auto& entry : window->CatalogView().StripEntries) {
      shown.push_back(entry->ImgIndex);
      EXPECT_FALSE(entry->Thumbnail.isNull()) << when << ": capture " << entry->ImgIndex << " shows no thumbnail";
    }
    EXPECT_EQ(shown.size(), rows.size()) << when << ": the strip shows every capture";
  }

  // No file that was there before changed, and no capture file went (the stores here write
  // only whole pictures); what interrupted writes left may go.
  static void ExpectNothingOverwritten(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after, const std::string& when) {
    for (const auto& [name, bytes] : before) {
      if (name == "Screens.dat" || name == "Extra.dat") continue;
      const auto now = after.find(name);
      if (now == after.end()) {
        EXPECT_TRUE(name.rfind("Capture_", 0) != 0 || IsAtomicWriteLeftover(name)) << when << ": " << name << " went";
        continue;
      }
      EXPECT_TRUE(now->second == bytes) << when << ": " << name << " was written over";
    }
  }

  void RunMoment(const Moment& moment, int stores) {
    const std::string when = std::string(moment.kind) + " store " + std::to_string(moment.stopping) + " step " +
                             std::to_string(static_cast<int>(moment.step));
    window.reset();
    FormRaveloMain = nullptr;
    fs::remove_all(ScreensFolder());
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    test::MakeCaptureCatalog(2);
    const auto catalog = FolderContents(ScreensFolder());
    ASSERT_TRUE(StoreAndKill(moment, stores)) << when << ": the store did not reach its step";
    const auto killed = FolderContents(ScreensFolder());
    ExpectNothingOverwritten(catalog, killed, when + ", killed");

    Start();
    ExpectEveryFileHasItsRowAndThumbnail(when);
    const auto started = FolderContents(ScreensFolder());
    ExpectNothingOverwritten(killed, started, when + ", started");

    // The next capture takes an index of its own.
    const int n = StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(),
                               test::CapturePicture(99, 40, 30), window->HighestIndex + 1, false, true, 0, 0);
    EXPECT_GT(n, window->HighestIndex) << when;
    ExpectNothingOverwritten(started, FolderContents(ScreensFolder()), when + ", next capture");
  }

  std::unique_ptr<TFormRaveloMain> window;
};

constexpr TStoreStep kSteps[] = {TStoreStep::Begun,           TStoreStep::LeftoversRemoved,
                                 TStoreStep::ImageWritten,    TStoreStep::ThumbnailWritten,
                                 TStoreStep::RowAppended,     TStoreStep::TableSaved};

TEST_F(KilledStore, ACaptureKilledAtAnyStepIsInTheCatalogOrGoneAfterTheNextStart) {
  for (const char* kind : {"bmp", "png"})
    for (TStoreStep step : kSteps) RunMoment({kind, 0, step}, 1);
}

TEST_F(KilledStore, ASeriesKilledAtAnyStepOfAShotShowsEveryShotWithItsThumbnail) {
  const TStoreStep steps[] = {TStoreStep::Begun, TStoreStep::LeftoversRemoved, TStoreStep::ImageWritten,
                              TStoreStep::RowAppended, TStoreStep::TableSaved};
  for (int stopping : {0, 3})
    for (TStoreStep step : steps) RunMoment({"series", stopping, step}, 5);
}

}  // namespace
}  // namespace ravelo
