#include "catalog/CatalogJournal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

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

// Once "Screens.dat" is written whole (by the next capture, say), the changes before are in it
// and the journal no longer applies; the next change starts it anew. A save of the whole
// catalog empties it.
TEST_F(Journal, AJournalOfAnEarlierTableFileIsNotReplayed) {
  journal.Selected(1, true);
  DC->SaveScreensTable();  // with capture 1 unticked in memory
  EXPECT_EQ(Restarted(), "0 1 2 3 4 5 ");
  journal.Selected(2, true);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(CatalogJournalPath(ScreensDatPath()), text));
  EXPECT_EQ(text.substr(text.find('\n') + 1), "S 2 1\n");
  EXPECT_EQ(Restarted(), "0 1 2* 3 4 5 ");
  DC->SaveCatalog();
  EXPECT_FALSE(fs::exists(CatalogJournalPath(ScreensDatPath())));
  EXPECT_EQ(Restarted(), "0 1 2* 3 4 5 ");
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

TEST_F(Journal, AChangeThatCannotBeWrittenIsRefusedWithTheFilesName) {
  fs::create_directories(CatalogJournalPath(ScreensDatPath()));
  try {
    journal.Selected(1, true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(CatalogJournalPath(ScreensDatPath())), std::string::npos) << e.what();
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
