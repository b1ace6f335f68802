#include "catalog/Zipperthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "catalog/Classiappoggio.h"
#include "catalog/Visualprogress.h"
#include "catalog/Ziparchivefile.h"
#include "catalog/Zipinputfile.h"
#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/support/KilledWrite.h"
#include "tests/support/StopPointHold.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkHold.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// A command's standard output and its exit status.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return {out, ::pclose(pipe)};
}

class CatalogArchive : public test::CatalogFixture {
 protected:
  CatalogArchive() {
    for (int n : {0, 1, 2}) {
      QImage picture(60, 40, QImage::Format_RGB32);
      picture.fill(QColor(40 * n, 0, 0));
      StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, n, false, true, 0, 0);
    }
    std::ofstream(DescriptorFile(1)) << "[*Generale*]";
    LocateOrAppendExtraRow(*DC->TblExtra, 1);
  }

  // Runs the archive commands with Chiudi pressed when their job is done.
  void Save(const std::string& archive) {
    test::WindowDriver driver(test::CloseWhenFinished);
    SaveCatalogArchive(archive);
  }
  void Load(const std::string& archive) {
    test::WindowDriver driver(test::CloseWhenFinished);
    LoadCatalogArchive(archive);
  }
  // Writes a ZIP file with python's zipfile: entries name=text (a name starting with "@" is a
  // link to its text), and the comment.
  std::string MakeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& comment) {
    const std::string path = home_.Path() + name;
    std::string script = "import zipfile\nz = zipfile.ZipFile('" + path + "', 'w')\n";
    for (const auto& [entry, text] : entries) {
      if (entry[0] == '@') {
        script += "i = zipfile.ZipInfo('" + entry.substr(1) + "')\ni.create_system = 3\n"
                  "i.external_attr = 0o120777 << 16\nz.writestr(i, '" + text + "')\n";
      } else {
        script += "z.writestr('" + entry + "', '" + text + "')\n";
      }
    }
    script += "z.comment = b'" + comment + "'\nz.close()\n";
    const std::string scriptFile = home_.Write("make.py", script);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + scriptFile).c_str()), 0);
    return path;
  }

  // A catalog archive whose entries are deflated runs of zeros; an entry's header may claim
  // another size than it holds (the local and the central header alike).
  struct CraftedEntry {
    std::string name;
    std::int64_t size, claimed;
  };
  std::string MakeCraftedZip(const std::string& name, const std::vector<CraftedEntry>& entries) {
    const std::string path = home_.Path() + name;
    std::string script =
        "import struct, zipfile\n"
        "z = zipfile.ZipFile('" + path + "', 'w', zipfile.ZIP_DEFLATED)\n"
        "claims = {}\n";
    for (const auto& e : entries)
      script += "z.writestr('" + e.name + "', bytes(" + std::to_string(e.size) + "))\nclaims[b'" + e.name +
                "'] = " + std::to_string(e.claimed) + "\n";
    script +=
        "z.comment = b'Ravelo'\nz.close()\n"
        "data = bytearray(open('" + path + "', 'rb').read())\n"
        "for sig, at, name_len, name_at in ((b'PK\\3\\4', 22, 26, 30), (b'PK\\1\\2', 24, 28, 46)):\n"
        "  i = data.find(sig)\n"
        "  while i >= 0:\n"
        "    n = struct.unpack_from('<H', data, i + name_len)[0]\n"
        "    entry = bytes(data[i + name_at:i + name_at + n])\n"
        "    if entry in claims: struct.pack_into('<I', data, i + at, claims[entry])\n"
        "    i = data.find(sig, i + 4)\n"
        "open('" + path + "', 'wb').write(data)\n";
    const std::string scriptFile = home_.Write("craft.py", script);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + scriptFile).c_str()), 0);
    return path;
  }

  // Every file below the capture folder, by its name there.
  std::set<std::string> FilesInCaptureFolder() {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(ScreensFolder()))
      if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), ScreensFolder()).string());
    return names;
  }

  std::vector<int> Indexes() {
    std::vector<int> values;
    for (DC->TblScreens->First(); !DC->TblScreens->Eof(); DC->TblScreens->Next())
      values.push_back(DC->TblScreens->FieldByName("ImgIndex")->AsInteger());
    return values;
  }

  test::JobBoxRecorder boxes;
};

// An archive written over an earlier file and killed at any of twenty moments leaves the earlier
// file or the new one, whole, and the next start leaves no temporary file behind.
TEST(ZipArchiveFile, AnArchiveKilledOverAnEarlierFileLeavesTheOldFileOrTheNew) {
  test::TempDir dir;
  const std::string target = dir.Path() + "out/catalog.rvl";
  fs::create_directories(dir.Path() + "out");
  // Entries that do not compress, so that the archive is written in several pieces.
  std::string noise(300000, '\0');
  std::uint32_t seed = 7;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  const auto write = [&] {
    zip_t* archive = CreateZipArchive(target, nullptr);
    if (!archive) throw std::runtime_error("no archive");
    for (const char* name : {"Capture_0.bmp", "Capture_1.bmp"}) {
      zip_source_t* source = ::zip_source_buffer(archive, noise.data(), noise.size(), 0);
      const zip_int64_t entry = ::zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
      ::zip_file_set_mtime(archive, static_cast<zip_uint64_t>(entry), 1000000000, 0);
    }
    if (::zip_close(archive) != 0) throw std::runtime_error("not closed");
  };
  write();
  std::string fresh;
  ASSERT_TRUE(ReadWholeFile(target, fresh));
  test::ExpectKillsLeaveTheOldFileOrTheNew(target, "an earlier archive", fresh, dir.Path() + "journal/", write,
                                           [] { RemoveTemporaryLeftovers("", {}); }, 8);
}

TEST_F(CatalogArchive, RoundTripRestoresTheCatalogWithoutThumbnails) {
  // The paths as another machine wrote them: restoring moves them into this capture folder.
  for (DC->TblScreens->First(); !DC->TblScreens->Eof(); DC->TblScreens->Next()) {
    DC->TblScreens->Edit();
    const std::string n = DC->TblScreens->FieldByName("ImgIndex")->AsString();
    DC->TblScreens->FieldByName("Path")->SetAsString("C:\\Users\\Anna\\Screenshots\\Capture_" + n + ".bmp");
    DC->TblScreens->Post();
  }
  const std::string archive = home_.Path() + "out/catalog.rvl";
  Save(archive);
  EXPECT_TRUE(boxes.boxes.empty());

  const auto [tested, status] = Shell("unzip -t '" + archive + "'");
  EXPECT_EQ(status, 0) << tested;
  const auto [listing, zipinfoStatus] = Shell("zipinfo -z '" + archive + "'");
  ASSERT_EQ(zipinfoStatus, 0);
  EXPECT_EQ(listing.substr(listing.find('\n') + 1, 7), "Ravelo\n");
  for (const char* name : {"Screens.dat", "Extra.dat", "Capture_0.bmp", "Capture_2.bmp", "Descriptors/Desc_1.scl"})
    EXPECT_NE(listing.find(name), std::string::npos) << name;
  EXPECT_EQ(listing.find(".tmb"), std::string::npos);

  // Capture 2 is deleted, a stray capture appears; the archive brings back exactly its catalog.
  ASSERT_TRUE(DC->TblScreens->Locate("ImgIndex", TVariant(2), 0));
  DC->TblScreens->Delete();
  fs::remove(ScreensFolder() + "Capture_2.bmp");
  AddRow(7);
  DC->SaveCatalog();
  Load(archive);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(DC->TblScreens->Locate("ImgIndex", TVariant(2), 0));
  EXPECT_EQ(DC->TblScreens->FieldByName("Path")->AsString(), ScreensFolder() + "Capture_2.bmp");
  EXPECT_EQ(LoadBmpFile(ScreensFolder() + "Capture_2.bmp").pixel(0, 0), QColor(80, 0, 0).rgb());
  EXPECT_EQ(DC->TblExtra->RecordCount(), 1);
  EXPECT_TRUE(fs::exists(DescriptorFile(1)));

  // Once more, without the main window's last step of the first restore.
  Load(archive);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
}

// Archives are deflated at zlib's default level ("defN"; the slowest level shows as "defX"), and
// a restore takes an archive packed at any level.
TEST_F(CatalogArchive, ArchivesArePackedAtTheDefaultLevelAndRestoredFromAnyLevel) {
  const std::string archive = home_.Path() + "catalog.rvl";
  Save(archive);
  const auto [listing, status] = Shell("zipinfo '" + archive + "'");
  ASSERT_EQ(status, 0) << listing;
  int entries = 0;
  for (const std::string& line : SplitText(listing, '\n').Texts()) {
    if (line.find("Capture_") == std::string::npos && line.find(".dat") == std::string::npos) continue;
    ++entries;
    EXPECT_NE(line.find(" defN "), std::string::npos) << line;
  }
  EXPECT_EQ(entries, 5) << listing;

  for (int level : {1, 9}) {
    SCOPED_TRACE("packed at level " + std::to_string(level));
    const std::string repacked = home_.Path() + "level" + std::to_string(level) + ".rvl";
    const std::string script = home_.Write(
        "repack.py", "import zipfile\nsource = zipfile.ZipFile('" + archive + "')\n"
                     "z = zipfile.ZipFile('" + repacked + "', 'w', zipfile.ZIP_DEFLATED, compresslevel=" +
                         std::to_string(level) + ")\n"
                     "for i in source.infolist(): z.writestr(i.filename, source.read(i))\n"
                     "z.comment = source.comment\nz.close()\n");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script).c_str()), 0);
    ASSERT_TRUE(DC->TblScreens->Locate("ImgIndex", TVariant(1), 0));
    DC->TblScreens->Delete();
    DC->SaveCatalog();
    Load(repacked);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(LoadBmpFile(ScreensFolder() + "Capture_2.bmp").pixel(0, 0), QColor(80, 0, 0).rgb());
  }
}

TEST_F(CatalogArchive, ArchiveInsideTheCaptureFolderNeverPacksItself) {
  const std::string archive = ScreensFolder() + "mine.rvl";
  Save(archive);
  Save(archive);
  const auto [listing, status] = Shell("zipinfo -1 '" + archive + "'");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(listing.find("mine.rvl"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Capture_1.bmp"), std::string::npos);
}

// An archive that cannot be written says so on the error line and in its box in the user's
// language, with the file's name and the system's reason.
TEST_F(CatalogArchive, AnArchiveThatCannotBeWrittenSaysWhyInTheUsersLanguage) {
  home_.Write("file", "x");
  const std::string archive = home_.Path() + "file/arch.rvl";
  struct TWording {
    const char *language, *text, *reason;
  };
  for (const auto& [language, text, reason] :
       {TWording{"Italiano", "Impossibile creare il file \"", "Una parte del percorso non \xC3\xA8 una cartella"},
        TWording{"English", "Cannot create the file \"", "A part of the path is not a folder"}}) {
    SCOPED_TRACE(language);
    fs::create_directories(GetAppSubFolder("Langs"));
    const std::string file = GetAppSubFolder("Langs") + "Shipped" + language + ".lng";
    fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + language + ".lng", file,
                  fs::copy_options::overwrite_existing);
    ProgramSettings.Lingua = std::string("Shipped") + language;
    LoadMessages(file);
    std::string errorLine;
    {
      test::WindowDriver driver([&](TFormVisualProgress& window) {
        if (!window.Model().ErrorText.empty()) errorLine = window.Model().ErrorText;
        test::CloseWhenFinished(window);
      });
      SaveCatalogArchive(archive);
    }
    EXPECT_EQ(errorLine, text + archive + "\". " + reason);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, Translate("Messages.ZipFallito", "") + "\n\n" + errorLine)
        << "the box does not name the file and the reason";
    boxes.boxes.clear();
    fs::remove(file);
  }
}

// Holds the worker at the archive writer's flush, the moment the finished archive is on disk but
// not yet renamed over the target. Writes outside stoppable work (the catalog's save before the
// job) go by.
class FlushHold : public test::WorkHold {
 public:
  FlushHold() {
    SetAtomicWriteStepHook([this](TAtomicWriteStep step) {
      if (step == TAtomicWriteStep::Flushed && CurrentStopRequest()) HoldHere();
    });
  }
  ~FlushHold() {
    Release();
    SetAtomicWriteStepHook({});
  }
};

// Runs a job's command (run) with Annulla pressed once the work is held, then let go; the
// window's last state, none when Annulla was never pressed.
std::optional<TProgressModel> RunWithAnnullaWhenHeld(test::WorkHold& hold, const std::function<void()>& run) {
  bool pressed = false;
  TProgressModel end;
  test::WindowDriver driver([&](TFormVisualProgress& window) {
    if (!pressed && window.Job() && hold.Held()) {
      pressed = true;
      window.BtnAnnulla()->click();
      hold.Release();
    }
    if (window.Model().ChiudiEnabled) end = window.Model();
    test::CloseWhenFinished(window);
  });
  run();
  if (!pressed) return std::nullopt;
  return end;
}

// Annulla pressed in any phase of the packing, the work held there until the press, stops it:
// after the files are listed, while they are read, after the last one, and while the finished
// archive is flushed, before it replaces the earlier file. The archive's temporary file goes,
// the earlier file stays byte for byte, and the window says the user stopped it. A short
// catalog of small captures (no file fills a piece of the packing) and one with large files.
TEST_F(CatalogArchive, AnnullaInAnyPhaseStopsThePackingAndKeepsTheEarlierFile) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "with large files" : "small captures only");
    if (large) AddNoise(2, 8);
    if (HasFatalFailure()) return;
    long points = 0;
    {
      test::StopPointHold counting;
      test::WindowDriver driver(test::CloseWhenFinished);
      SaveCatalogArchive(home_.Path() + "whole.rvl");
      points = counting.Passed();
    }
    ASSERT_GE(points, 4) << "the packing has no stop point in each of its phases";
    const std::string archive = home_.Path() + "out/catalog.rvl";
    const auto expectStopped = [&](const std::optional<TProgressModel>& end) {
      ASSERT_TRUE(end) << "the packing never reached the point";
      EXPECT_EQ(end->Label, "Interrotto dall'utente");
      EXPECT_LT(end->Position, 100);
      EXPECT_TRUE(boxes.boxes.empty());
      std::string kept;
      ASSERT_TRUE(ReadWholeFile(archive, kept));
      EXPECT_EQ(kept, "the earlier archive");
      std::set<std::string> left;
      for (const auto& entry : fs::directory_iterator(home_.Path() + "out"))
        left.insert(entry.path().filename().string());
      EXPECT_EQ(left, std::set<std::string>{"catalog.rvl"}) << "the partial archive stays";
    };
    for (const long n : {1L, points / 2, points - 1, points}) {
      SCOPED_TRACE("held at stop point " + std::to_string(n) + " of " + std::to_string(points));
      home_.Write("out/catalog.rvl", "the earlier archive");
      test::StopPointHold hold(n);
      expectStopped(RunWithAnnullaWhenHeld(hold, [&] { SaveCatalogArchive(archive); }));
    }
    SCOPED_TRACE("held at the flush of the finished archive");
    home_.Write("out/catalog.rvl", "the earlier archive");
    FlushHold hold;
    expectStopped(RunWithAnnullaWhenHeld(hold, [&] { SaveCatalogArchive(archive); }));
  }
}

// The bar follows the bytes packed, not the files: many small files packed before a few large
// ones keep it at the start, and it reaches its end, short of full until the archive is in
// place, with the large ones.
TEST(ZipArchiveFile, ThePackingsPercentageFollowsTheBytesRead) {
  test::TempDir dir;
  std::vector<std::string> files;
  std::int64_t total = 0;
  for (int n = 0; n < 60; ++n) files.push_back(dir.Write("small_" + std::to_string(n), std::string(1000, 's')));
  for (int n = 0; n < 3; ++n) files.push_back(dir.Write("large_" + std::to_string(n), std::string(1 << 20, 'l')));
  for (const std::string& file : files) total += static_cast<std::int64_t>(fs::file_size(file));
  std::vector<int> reported;
  TPackingProgress packing(total, [&](int percent) { reported.push_back(percent); });
  // Every read of a file is a stop point: the percentage as each read begins.
  std::vector<int> atRead;
  SetStopPointObserver([&] { atRead.push_back(packing.Percent()); });
  const std::atomic<bool> never{false};
  {
    const TStopScope stoppable(&never);
    zip_t* archive = CreateZipArchive(dir.Path() + "out.zip", nullptr);
    ASSERT_TRUE(archive);
    for (const std::string& file : files)
      ASSERT_GE(::zip_file_add(archive, ExtractFileName(file).c_str(), CreateZipInputFile(archive, file, packing), 0), 0);
    ASSERT_EQ(::zip_close(archive), 0) << ::zip_strerror(archive);
  }
  SetStopPointObserver({});
  const long smallFileReads = std::count_if(atRead.begin(), atRead.end(), [](int percent) { return percent <= 1; });
  EXPECT_GE(smallFileReads, 60) << "the small files moved the bar as if each were large";
  ASSERT_FALSE(reported.empty());
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_EQ(reported.back(), kPackedPercent);
  int error = 0;
  zip_t* packed = ::zip_open((dir.Path() + "out.zip").c_str(), ZIP_RDONLY, &error);
  ASSERT_TRUE(packed);
  EXPECT_EQ(::zip_get_num_entries(packed, 0), static_cast<zip_int64_t>(files.size()));
  ::zip_discard(packed);
}

// Annulla pressed once the restore has unpacked its last entry, before anything moves in, stops
// it: the catalog and the capture folder stay as they were, and no staging folder is left.
TEST_F(CatalogArchive, AnnullaAfterTheLastEntryIsUnpackedKeepsTheCatalog) {
  const std::string archive = home_.Path() + "three.rvl";
  Save(archive);
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(QColor(0, 90, 0));
  StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, 3, false, true, 0, 0);
  DC->SaveCatalog();
  const std::set<std::string> files = FilesInCaptureFolder();
  int error = 0;
  zip_t* packed = ::zip_open(archive.c_str(), ZIP_RDONLY, &error);
  ASSERT_TRUE(packed);
  const zip_int64_t entries = ::zip_get_num_entries(packed, 0);
  ::zip_discard(packed);

  test::WorkHold hold;
  zip_int64_t unpacked = 0;
  SetExtractStepHook([&](TExtractStep step) {
    if (step == TExtractStep::EntryUnpacked && ++unpacked == entries) hold.HoldHere();
  });
  const std::optional<TProgressModel> end = RunWithAnnullaWhenHeld(hold, [&] { LoadCatalogArchive(archive); });
  SetExtractStepHook(nullptr);
  ASSERT_TRUE(end) << "the restore never unpacked its last entry";
  EXPECT_EQ(end->Label, "Interrotto dall'utente");
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(FilesInCaptureFolder(), files);
  EXPECT_FALSE(fs::exists(ExtractionStagingFolder(ScreensFolder())));
  EXPECT_FALSE(ExtractionMovingIn(ScreensFolder())) << "the thumbnails would be made again";
}

TEST_F(CatalogArchive, UnsafeOrForeignArchivesAreRefusedAndWriteNothing) {
  const std::string outside = home_.Path() + "escaped";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string comment;
    std::string box;
  };
  const std::vector<Case> cases = {
      {"climb.rvl", {{"ok.txt", "x"}, {"../../../escaped", "x"}}, "Ravelo", "nome non ammesso: ../../../escaped"},
      {"absolute.rvl", {{"ok.txt", "x"}, {outside, "x"}}, "Ravelo", "nome non ammesso: " + outside},
      {"link.rvl", {{"ok.txt", "x"}, {"@Screens.dat", outside}}, "Ravelo", "nome non ammesso: Screens.dat"},
      {"other.zip", {{"ok.txt", "x"}}, "", "non sembra essere un archivio Ravelo valido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    Load(MakeZip(c.name, c.entries, c.comment));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(c.box), std::string::npos) << boxes.boxes[0].text;
    EXPECT_FALSE(fs::exists(ScreensFolder() + "ok.txt"));
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::is_symlink(ScreensDatPath()));
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2})) << "the catalog is loaded again unchanged";
  }
  boxes.boxes.clear();
  Load(home_.Write("text.rvl", "not a zip at all"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Il file indicato non sembra essere un archivio Ravelo valido");
}

TEST_F(CatalogArchive, EntriesTooLargeForTheCapOrTheDiskAreRefusedByName) {
  const std::int64_t gib = std::int64_t{1} << 30;
  DC->SaveCatalog();
  const std::set<std::string> before = FilesInCaptureFolder();
  std::vector<CraftedEntry> crowd = {{"ok.txt", 1, 1}};
  for (int i = 0; i < 4000; ++i) crowd.push_back({"Capture_" + std::to_string(100 + i) + ".bmp", 1, gib - 1});
  struct Case {
    std::string archive;
    std::vector<CraftedEntry> entries;
    std::string box;
  };
  const std::vector<Case> cases = {
      {"claims.rvl", {{"ok.txt", 1, 1}, {"Capture_1.bmp", 10, 0xF0000000}}, "troppo grande: Capture_1.bmp (4026531840 byte"},
      {"crowd.rvl", crowd, "Spazio insufficiente per estrarre Capture_"},
      {"lying-bomb.rvl", {{"ok.txt", 1, 1}, {"Capture_1.bmp", 64 << 20, 1000}}, "Capture_1.bmp dell'archivio contiene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    boxes.boxes.clear();
    Load(MakeCraftedZip(c.archive, c.entries));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(c.box), std::string::npos) << boxes.boxes[0].text;
    std::set<std::string> after = FilesInCaptureFolder();
    after.erase("ok.txt");  // entries before the one refused while streaming are whole
    EXPECT_EQ(after, before);
    EXPECT_EQ(LoadBmpFile(ScreensFolder() + "Capture_1.bmp").pixel(0, 0), QColor(40, 0, 0).rgb());
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
  }
}

TEST_F(CatalogArchive, ABombIsRefusedBeforeItIsInflated) {
  const std::set<std::string> before = FilesInCaptureFolder();
  auto job = std::make_unique<TZipperThread>(true);
  job->ArchiveFile = MakeCraftedZip("bomb.rvl", {{"Capture_5.bmp", 64 << 20, 64 << 20}});
  job->ExtractFolder = ScreensFolder();
  job->ArchiveComment = "Ravelo";
  job->MaxEntrySize = 16 << 20;
  EXPECT_LT(fs::file_size(job->ArchiveFile), 1u << 20);
  test::RunDriven(std::move(job), false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "L'archivio contiene un file troppo grande: Capture_5.bmp (67108864 byte, al massimo 16777216)");
  EXPECT_EQ(FilesInCaptureFolder(), before);
}

TEST_F(CatalogArchive, RestoringEmptiesTablesTheArchiveDoesNotHold) {
  // An archive holding only the table of captures, packed by a job as the mail command does.
  DC->SaveCatalog();
  auto job = std::make_unique<TZipperThread>(true);
  job->RootFolder = ScreensFolder();
  job->FileSpecs.Add("Screens.dat");
  job->ArchiveFile = home_.Path() + "screens-only.rvl";
  job->ArchiveComment = "Ravelo";
  job->ZipMode = true;
  test::RunDriven(std::move(job), false);
  fs::remove(ExtraDatPath());
  ASSERT_EQ(DC->TblExtra->RecordCount(), 1);

  Load(home_.Path() + "screens-only.rvl");
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(DC->TblExtra->RecordCount(), 0) << "no metadata of the catalog that was replaced";
}

// A restore over captures the archive does not hold gives the archive's catalog, at once and
// after the next start: the other captures are not taken back in but set aside, named once in
// the restore's words.
TEST_F(CatalogArchive, ARestoreOverOtherCapturesGivesTheArchivesCatalogAfterARestartToo) {
  const std::string archive = home_.Path() + "three.rvl";
  Save(archive);
  for (int n : {3, 4}) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(0, 40 * n, 0));
    StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, n, false, true, 0, 0);
  }
  DC->SaveCatalog();
  ASSERT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4}));
  // The user's capture 1 since the archive was made holds other pixels under the same name.
  const std::string one = ScreensFolder() + "Capture_1.bmp";
  std::string archived, users;
  ReadWholeFile(one, archived);
  users = archived;
  users[users.size() - 1] = static_cast<char>(users.back() ^ 0x5A);
  std::ofstream(one, std::ios::binary | std::ios::trunc) << users;

  Load(archive);
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(ExtractionMovingIn(ScreensFolder())) << "the restored captures would get no thumbnails";
  std::string now, setAside;
  ReadWholeFile(one, now);
  ReadWholeFile(ScreensFolder() + "Recovered/Capture_1.bmp", setAside);
  EXPECT_TRUE(now == archived) << "the archive's capture 1 is in place";
  EXPECT_TRUE(setAside == users) << "the user's capture 1 was lost under the archive's";
  for (const char* same : {"Capture_0.bmp", "Capture_2.bmp"})
    EXPECT_FALSE(fs::exists(ScreensFolder() + "Recovered/" + same)) << same << " is the archive's own and stays";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("Il ripristino ha sostituito il catalogo", 0), 0u)
      << "the restore's box speaks as the start's repair: " << boxes.boxes[0].text;
  for (const char* name : {"Capture_3.bmp \xE2\x86\x92 Recovered/Capture_3.bmp",
                           "Capture_4.bmp \xE2\x86\x92 Recovered/Capture_4.bmp"})
    EXPECT_NE(boxes.boxes[0].text.find(name), std::string::npos) << boxes.boxes[0].text;
  // A long list in the box sends the user to the day's log, which names every file.
  std::string log;
  ASSERT_TRUE(ReadWholeFile(TLog(DebugFolder()).FileName(), log)) << "no log";
  for (const std::string name : {"Capture_1.bmp", "Capture_3.bmp", "Capture_4.bmp"})
    EXPECT_NE(log.find(ScreensFolder() + name + ", set aside, moved to " + ScreensFolder() + "Recovered/" + name),
              std::string::npos)
        << log;
  boxes.boxes.clear();
  for (int n : {3, 4}) {
    EXPECT_FALSE(fs::exists(ScreensFolder() + "Capture_" + std::to_string(n) + ".bmp"));
    EXPECT_TRUE(fs::exists(ScreensFolder() + "Recovered/Capture_" + std::to_string(n) + ".bmp")) << "deleted";
  }

  // The next start: its repair finds nothing to take in, and names nothing again.
  DC = nullptr;
  dc_ = std::make_unique<TDC>();
  DC = dc_.get();
  DC->StartLoadingCatalog(nullptr);
  ASSERT_TRUE(DC->LoadCatalog());
  EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// Every file below a folder with its bytes, by its name there; the thumbnails left out.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (name.rfind("Thumbs", 0) == 0 || entry.is_directory()) continue;
    std::string bytes;
    ReadWholeFile(entry.path().string(), bytes);
    files[name] = bytes;
  }
  return files;
}

void WriteFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
  fs::remove_all(folder);
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(folder + name).parent_path());
    std::ofstream(folder + name, std::ios::binary) << bytes;
  }
}

// The names whose bytes differ between two folders' contents.
std::string Differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.insert(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.insert(name);
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

// A restore of 6 captures over a catalog of 5 of the user's own, killed at each of its steps in
// turn (its own and those of its file writes): after what the next start does, the capture
// folder is the catalog as it was or the restored one (which keeps the files of captures the
// archive does not hold, set aside in "Recovered/"), never a mix.
TEST_F(CatalogArchive, ARestoreKilledAtAnyMomentLeavesTheOldCatalogOrTheRestoredOne) {
  const auto store = [](int n, int shade) {
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(shade, 255 - shade, n));
    StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, n, false, true, 0, 0);
  };
  const auto startOver = [] {
    DC->TblScreens->ResetStructure();
    DC->TblExtra->ResetStructure();
  };
  const std::string own = ScreensFolder();
  ProgramSettings.DirectoryCattura = home_.Path() + "elsewhere/";
  startOver();
  for (int n = 0; n < 6; ++n) store(n, 40 * n);
  DC->SaveCatalog();
  const std::string archive = home_.Path() + "six.rvl";
  Save(archive);
  ASSERT_TRUE(boxes.boxes.empty());

  ProgramSettings.DirectoryCattura = "";
  ASSERT_EQ(ScreensFolder(), own);
  startOver();
  ASSERT_TRUE(DC->LoadCatalog());
  store(3, 250);
  store(40, 251);
  DC->SaveCatalog();
  ASSERT_EQ(DC->TblScreens->RecordCount(), 5);
  const std::map<std::string, std::string> before = FolderContents(own);
  std::map<std::string, std::string> thumbnails;
  for (const auto& entry : fs::directory_iterator(own + "Thumbs"))
    ReadWholeFile(entry.path().string(), thumbnails[entry.path().filename().string()]);
  ASSERT_FALSE(thumbnails.empty());
  const auto startingFolder = [&] {
    WriteFolder(own, before);
    WriteFolder(own + "Thumbs/", thumbnails);
  };

  const auto restore = [&] { ExtractArchive(archive, own, "Ravelo", kMaxArchiveEntrySize, [](int) {}); };
  const auto restart = [&] {
    RemoveInterruptedWrites();
    FinishInterruptedExtraction(own);
    std::map<std::string, std::string> now = FolderContents(own);
    DropFinishedExtraction(own);
    return now;
  };

  // A whole run names its steps in order.
  static constexpr const char* kRestoreSteps[] = {"entries checked",        "entry unpacked",       "journal written",
                                                  "thumbnails moved aside", "captures set aside", "entry moved"};
  static constexpr const char* kWriteSteps[] = {"write recorded", "temporary file created", "piece written",
                                                "file flushed", "file renamed", "write finished"};
  std::vector<std::string> steps;
  std::set<TExtractStep> reached;
  SetExtractStepHook([&](TExtractStep step) {
    steps.push_back(kRestoreSteps[static_cast<int>(step)]);
    reached.insert(step);
  });
  SetAtomicWriteStepHook([&](TAtomicWriteStep step) { steps.push_back(kWriteSteps[static_cast<int>(step)]); });
  startingFolder();
  restore();
  SetExtractStepHook(nullptr);
  SetAtomicWriteStepHook(nullptr);
  EXPECT_EQ(reached, (std::set<TExtractStep>{TExtractStep::Checked, TExtractStep::EntryUnpacked,
                                              TExtractStep::JournalWritten, TExtractStep::ThumbnailsAside,
                                              TExtractStep::CapturesAside, TExtractStep::EntryMoved}));
  const std::map<std::string, std::string> after = restart();
  ASSERT_NE(after, before);
  EXPECT_EQ(after.at("Recovered/Capture_40.bmp"), before.at("Capture_40.bmp")) << "a capture the archive does not hold";
  EXPECT_EQ(after.count("Capture_40.bmp"), 0u);
  EXPECT_EQ(after.at("Recovered/Capture_3.bmp"), before.at("Capture_3.bmp")) << "the user's capture of a name the archive holds";
  EXPECT_FALSE(fs::exists(ExtractionStagingFolder(own)));

  // The same restore in a child process killed at one step, counted over both kinds.
  const auto bothKinds = [](const std::function<void()>& reached) {
    SetExtractStepHook([reached](TExtractStep) { reached(); });
    SetAtomicWriteStepHook([reached](TAtomicWriteStep) { reached(); });
  };
  for (int kill = 0; kill < static_cast<int>(steps.size()); ++kill) {
    SCOPED_TRACE("killed at step " + std::to_string(kill) + " of " + std::to_string(steps.size()) + ": " +
                 steps[static_cast<std::size_t>(kill)]);
    startingFolder();
    ASSERT_TRUE(test::RunKilledAtStep(kill, bothKinds, restore)) << "the restore was not killed";
    const std::map<std::string, std::string> now = restart();
    EXPECT_TRUE(now == before || now == after) << "differs from the old catalog in" << Differing(now, before)
                                               << " and from the restored one in" << Differing(now, after);
    EXPECT_FALSE(fs::exists(ExtractionStagingFolder(own)));
  }
}

}  // namespace
}  // namespace ravelo
