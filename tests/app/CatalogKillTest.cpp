// The catalog after a kill: the main window in a process of its own, driven through ticks,
// deletions and an in-place batch and killed with SIGKILL right after, then the program's next
// start, which must show exactly what the user last saw.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/CatalogStore.h"
#include "catalog/Capturerepair.h"
#include "catalog/Classiappoggio.h"
#include "foundation/DateTime.h"
#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "tests/app/KilledProgram.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kCaptures = 20;

class KilledCatalog : public test::CatalogFixture {
 protected:
  KilledCatalog() {
    ProgramSettings.DimAnteprime = 64;
    ProgramSettings.PreviewStrategy = 1;
  }
  ~KilledCatalog() override {
    window.reset();
    FormRaveloMain = nullptr;
  }

  // kCaptures captures, those of ticked checked, both table files written (as an export leaves
  // them).
  static void MakeCatalog(const std::set<int>& ticked) {
    test::MakeCaptureCatalog(kCaptures);
    CatalogStore store = CatalogStore::Live();
    for (int n : ticked)
      if (store.Locate(n)) store.SetSelected(true);
    DC->SaveCatalog();
  }

  // The helper makes the gestures over the catalog and is killed once it says it is done (or
  // stopped); what it asked is kept in asked. False when it ended or said nothing first.
  bool RunAndKill(const std::vector<std::string>& gestures) {
    std::vector<std::string> args = {RAVELO_CATALOG_KILL_HELPER, ScreensFolder()};
    args.insert(args.end(), gestures.begin(), gestures.end());
    const std::string said = test::RunAndKillOnceSaid(args, {"done", "stopped"});
    asked.clear();
    for (std::size_t at = said.find("asked: "); at != std::string::npos; at = said.find("asked: ", at + 1))
      asked.push_back(said.substr(at + 7, said.find('\n', at) - at - 7));
    return said.find("done\n") != std::string::npos || said.find("stopped\n") != std::string::npos;
  }

  // The program's next start, up to its strip.
  void Start() { test::StartAgain(window, 700); }

  // A new catalog of kCaptures captures, those of ticked checked.
  void StartOver(const std::set<int>& ticked) {
    window.reset();
    FormRaveloMain = nullptr;
    fs::remove_all(ScreensFolder());
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
    MakeCatalog(ticked);
  }

  // The captures of the strip's page and of the rows: each as "<n>" with a "*" when ticked.
  std::string Strip() const {
    std::string shown;
    for (const auto& entry : window->CatalogView().StripEntries)
      shown += std::to_string(entry->ImgIndex) + (entry->Selected ? "* " : " ");
    return shown;
  }
  // The strip's pages one after the other, from its first.
  std::string AllPages() {
    std::string shown;
    for (int first = 0; first <= window->HighestIndex;) {
      window->CatalogView().ShowCatalogImage(first);
      shown += Strip();
      if (window->CatalogView().StripEntries.empty()) break;
      first = window->CatalogView().StripEntries.back()->ImgIndex + 1;
    }
    return shown;
  }
  static std::string Rows() {
    std::string rows;
    CatalogStore store = CatalogStore::Live();
    for (store.First(); !store.AtEnd(); store.Next())
      rows += std::to_string(store.ImgIndex()) + (store.Selected() ? "* " : " ");
    return rows;
  }
  static std::string Expected(const std::set<int>& kept, const std::set<int>& ticked) {
    std::string text;
    for (int n : kept) text += std::to_string(n) + (ticked.count(n) ? "* " : " ");
    return text;
  }

  // Every row's file and thumbnail are there, and every capture file of the folder is one that
  // a row names.
  void ExpectFilesMatchRows() const {
    std::set<std::string> named;
    CatalogStore store = CatalogStore::Live();
    for (store.First(); !store.AtEnd(); store.Next()) {
      named.insert(store.Path());
      EXPECT_FALSE(LoadBmpFile(store.Path()).isNull()) << store.Path() << " is not a whole picture";
    }
    for (const auto& entry : window->CatalogView().StripEntries)
      EXPECT_FALSE(entry->Thumbnail.isNull()) << "capture " << entry->ImgIndex << " shows no thumbnail";
    for (const TCaptureFile& file : ListCaptureFiles(ScreensFolder()))
      EXPECT_TRUE(named.count(file.Path)) << file.Path << " belongs to no capture";
  }

  static std::set<int> AllBut(std::initializer_list<int> gone) {
    std::set<int> all;
    for (int n = 0; n < kCaptures; ++n) all.insert(n);
    for (int n : gone) all.erase(n);
    return all;
  }

  std::vector<std::string> asked;
  test::BoxRecorder boxes;
  std::unique_ptr<TFormRaveloMain> window;
};

// Every capture ticked and saved, as an export leaves it; then ticks and unticks, killed.
TEST_F(KilledCatalog, TicksAndUnticksAreThereAfterAKill) {
  const struct {
    std::vector<std::string> gestures;
    std::set<int> ticked;
  } cases[] = {
      {{"tick:3"}, AllBut({3})},
      {{"all", "tick:19"}, {19}},
      {{"all", "tick:19", "tick:2", "tick:19"}, {2}},
      {{"all", "all"}, AllBut({})},
  };
  for (const auto& step : cases) {
    const std::string when = testing::PrintToString(step.gestures);
    StartOver(AllBut({}));
    ASSERT_TRUE(RunAndKill(step.gestures)) << when;
    Start();
    EXPECT_EQ(Rows(), Expected(AllBut({}), step.ticked)) << when;
    EXPECT_EQ(AllPages(), Rows()) << when;
  }
}

// The user: every capture ticked and exported, then only one ticked and deleted, or two;
// the question names the one or says how many, and after the kill exactly those are gone, with their files and
// metadata, and nothing else is ticked.
TEST_F(KilledCatalog, ADeletionIsThereAfterAKillAndItsQuestionSaysHowMany) {
  const struct {
    std::vector<std::string> gestures;
    std::string question;
    std::set<int> deleted;
  } cases[] = {
      {{"all", "tick:19", "delete"},
       "Eliminare l'immagine selezionata (Capture 19, " + RegionalDateText(46000.25 + 19 / 100.0) + ")?",
       {19}},
      {{"all", "tick:10", "tick:4", "delete"}, "Eliminare le 2 immagini selezionate?", {4, 10}},
      // Capture 9 has no metadata, the one after it has.
      {{"all", "tick:9", "delete"},
       "Eliminare l'immagine selezionata (Capture 9, " + RegionalDateText(46000.25 + 9 / 100.0) + ")?",
       {9}},
  };
  for (const auto& step : cases) {
    const std::string when = testing::PrintToString(step.gestures);
    StartOver(AllBut({}));
    ASSERT_TRUE(RunAndKill(step.gestures)) << when;
    EXPECT_EQ(asked, std::vector<std::string>{step.question}) << when;
    Start();
    std::set<int> kept = AllBut({});
    for (int n : step.deleted) kept.erase(n);
    EXPECT_EQ(Rows(), Expected(kept, {})) << when;
    EXPECT_EQ(AllPages(), Rows()) << when;
    for (int n : step.deleted) {
      EXPECT_FALSE(fs::exists(ScreensFolder() + CaptureFileName(n) + ".bmp")) << when << n;
      EXPECT_FALSE(fs::exists(ThumbnailFileName(n))) << when << n;
      CatalogStore extra = CatalogStore::Live();
      extra.Extra().First();
      for (; !extra.Extra().Eof(); extra.Extra().Next()) EXPECT_NE(extra.MetadataIndex(), n) << when;
    }
    // The others keep theirs.
    CatalogStore store = CatalogStore::Live();
    for (int n : kept)
      if (n % 10 == 0) {
        ASSERT_TRUE(store.LocateMetadata(n)) << when << ": capture " << n << " lost its metadata";
        EXPECT_EQ(store.Title(), "Capture " + std::to_string(n)) << when;
      }
    ExpectFilesMatchRows();
  }
}

// A tick refused because the disk was full partway through its line in the journal, room made,
// then the user's next changes and a kill: the start shows those changes, not the state before
// the refusal.
TEST_F(KilledCatalog, ChangesAfterATickTheFullDiskRefusedAreThereAfterAKill) {
  StartOver(AllBut({}));
  ASSERT_TRUE(RunAndKill({"tick:2", "full:3", "tick:3", "room", "all", "all", "tick:5", "delete"}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find("Screens.jrn"), std::string::npos) << asked[0];
  EXPECT_EQ(asked[1], "Eliminare l'immagine selezionata (Capture 5, " + RegionalDateText(46000.25 + 5 / 100.0) + ")?");
  Start();
  EXPECT_EQ(Rows(), Expected(AllBut({5}), {}));
  EXPECT_EQ(AllPages(), Rows());
  ExpectFilesMatchRows();
}

// A deletion whose metadata cannot leave its file (the disk full for it) is refused with the
// reason: after a kill the capture is there, with its metadata, so that no later capture takes
// its number and shows its title.
TEST_F(KilledCatalog, ADeletionWhoseMetadataCannotLeaveItsFileIsRefused) {
  StartOver(AllBut({}));
  test::SetCaptureMetadata(kCaptures - 1, "Titolo2", "testo 2", "kappa2");
  DC->SaveCatalog();
  // Room for the journal's lines, none for a new metadata file.
  ASSERT_TRUE(RunAndKill({"all", "tick:" + std::to_string(kCaptures - 1), "full:60", "delete"}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find(ExtraDatPath()), std::string::npos) << asked[1];
  Start();
  EXPECT_EQ(Rows(), Expected(AllBut({}), {kCaptures - 1}));
  CatalogStore store = CatalogStore::Live();
  ASSERT_TRUE(store.LocateMetadata(kCaptures - 1));
  EXPECT_EQ(store.Title(), "Titolo2");
  ExpectFilesMatchRows();
}

// The capture folder copied after a kill (cp -r, which gives every file a new time of change,
// or onto a disk that keeps whole seconds): the copy's start shows the changes made before it.
TEST_F(KilledCatalog, ChangesAreThereInACopyOfTheFolderMadeAfterAKill) {
  StartOver(AllBut({}));
  ASSERT_TRUE(RunAndKill({"all", "tick:5", "delete", "tick:7"}));
  const std::string copy = home_.Path() + "Copia/";
  ASSERT_EQ(std::system(("cp -r '" + ScreensFolder() + "' '" + copy + "'").c_str()), 0);
  ProgramSettings.DirectoryCattura = copy;
  Start();
  EXPECT_EQ(Rows(), Expected(AllBut({5}), {7}));
  EXPECT_EQ(AllPages(), Rows());
}

// An in-place batch killed after some captures: those have their new picture under the new
// name, the others their old one, each capture one whole file; a new file that the batch wrote
// but had not yet given its capture is set aside whole.
TEST_F(KilledCatalog, AnInPlaceBatchKilledMidwayLeavesEachCaptureOneWholeFile) {
  const std::set<int> ticked = {1, 3, 5, 7, 9};
  StartOver(ticked);
  ASSERT_TRUE(RunAndKill({"batch:2"}));
  // The batch killed while it wrote the next capture's file, which it had not yet recorded.
  const std::string unrecorded = ScreensFolder() + "Capture_9.BMP";
  ASSERT_FALSE(fs::exists(unrecorded)) << "the batch went further than the helper let it";
  SaveBmpFile(test::CapturePicture(90, 64, 48), unrecorded);
  const std::string unrecordedBytes = [&] {
    std::string bytes;
    ReadWholeFile(unrecorded, bytes);
    return bytes;
  }();
  Start();
  EXPECT_EQ(Rows(), Expected(AllBut({}), ticked));
  EXPECT_EQ(AllPages(), Rows());
  ExpectFilesMatchRows();

  int processed = 0;
  CatalogStore store = CatalogStore::Live();
  for (store.First(); !store.AtEnd(); store.Next()) {
    const int n = store.ImgIndex();
    const QColor original = test::CapturePicture(n, 64, 48).pixelColor(1, 1);
    const QColor shown = LoadBmpFile(store.Path()).pixelColor(1, 1);
    const QColor thumbnail = LoadBmpFile(ThumbnailFileName(n)).pixelColor(1, 1);
    if (fs::path(store.Path()).extension() == ".BMP") {
      ++processed;
      EXPECT_TRUE(ticked.count(n)) << n;
      EXPECT_EQ(shown.rgb(), QColor(255 - original.red(), 255 - original.green(), 255 - original.blue()).rgb()) << n;
      EXPECT_FALSE(fs::exists(ScreensFolder() + CaptureFileName(n) + ".bmp")) << n << ": the replaced file";
    } else {
      EXPECT_EQ(shown, original) << n;
    }
    EXPECT_EQ(thumbnail.rgb(), shown.rgb()) << n << ": the thumbnail shows another picture";
  }
  EXPECT_GE(processed, 2);
  EXPECT_LT(processed, 5);
  std::string setAside;
  ASSERT_TRUE(ReadWholeFile(ScreensFolder() + kRecoveredFolder + "Capture_9.BMP", setAside));
  EXPECT_EQ(setAside, unrecordedBytes);
  ASSERT_EQ(boxes.boxes.size(), 1u) << "the start names what it set aside";
  EXPECT_NE(boxes.boxes[0].text.find("Capture_9.BMP"), std::string::npos) << boxes.boxes[0].text;
}

}  // namespace
}  // namespace ravelo
