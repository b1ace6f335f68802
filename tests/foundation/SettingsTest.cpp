#include "foundation/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  TConfigurazione Config(const std::string& ini) {
    dir_.Write("Config/Ravelo.ini", ini);
    return TConfigurazione(dir_.Path() + "Config/", "Ravelo", TConfigurazione::kModeIni, "", dir_.Path() + "none.tpl");
  }
  test::TempDir dir_;
};

TEST_F(SettingsTest, EmptyConfigurationGivesTheDefaults) {
  ProgramSettings = TProgramSettings{};
  ProgramSettings.Lingua = "x";
  ProgramSettings.DelayCattura = 1;
  LoadProgramSettings(Config(""), true);
  const TProgramSettings& s = ProgramSettings;
  EXPECT_EQ(s.Lingua, "Italiano");
  EXPECT_EQ(s.DimAnteprime, 32);
  EXPECT_EQ(s.PreviewStrategy, 0);
  EXPECT_FALSE(s.TipoDelay);
  EXPECT_FALSE(s.ScrollMode);
  EXPECT_EQ(s.DelayCattura, 200);
  EXPECT_EQ(s.ColoreSfondo, 0xFFFFFF);
  EXPECT_EQ(s.KeyCatturaDesktop, "Ctrl+F8");
  EXPECT_EQ(s.KeyCatturaEventi, "(None)");
  EXPECT_EQ(s.ReportPdf, "%BogusValue%");
  EXPECT_EQ(s.StripColor, 0xEEBAA6);
  EXPECT_TRUE(s.MinimizeOnClose);
  EXPECT_EQ(s.DirectoryCattura, "");
  EXPECT_EQ(s.CaptureSound, nullptr);
}

TEST_F(SettingsTest, ConvertedValues) {
  LoadProgramSettings(Config("[Interfaccia]\r\nDimAnteprime=abc\r\nPreviewStrategy=topleftcorner\r\n"
                             "[GestioneCattura]\r\nTipoDelay=delay\r\nScrollMode=keyboard\r\n"
                             "DirectoryCattura= " + dir_.Path() + "Caps \r\n"),
                      true);
  EXPECT_EQ(ProgramSettings.DimAnteprime, 32);
  EXPECT_EQ(ProgramSettings.PreviewStrategy, 1);
  EXPECT_FALSE(ProgramSettings.TipoDelay);   // "delay" is not "Delay": that comparison keeps case
  EXPECT_FALSE(ProgramSettings.ScrollMode);  // "keyboard" is KEYBOARD: that one does not
  EXPECT_EQ(ProgramSettings.DirectoryCattura, dir_.Path() + "Caps/");

  LoadProgramSettings(Config("[Interfaccia]\r\nDimAnteprime=0\r\n[GestioneCattura]\r\nTipoDelay=Delay\r\n"
                             "ScrollMode=Messages\r\nDirectoryCattura=/elsewhere\r\n"),
                      false);
  EXPECT_EQ(ProgramSettings.DimAnteprime, 0);
  EXPECT_TRUE(ProgramSettings.TipoDelay);
  EXPECT_TRUE(ProgramSettings.ScrollMode);
  EXPECT_EQ(ProgramSettings.DirectoryCattura, dir_.Path() + "Caps/");  // read on the first load only
}

// Numbers outside the range of their key are brought to its nearest end, colours take their
// default; nothing is reported. Values the dialog accepts are used as they are.
TEST_F(SettingsTest, NumbersOutOfRange) {
  struct Case {
    const char* section;
    const char* key;
    const char* stored;
    int TProgramSettings::*field;
    int wanted;
  } const cases[] = {
      {"Interfaccia", "DimAnteprime", "2147483647", &TProgramSettings::DimAnteprime, 256},
      {"Interfaccia", "DimAnteprime", "-5", &TProgramSettings::DimAnteprime, 0},
      {"Interfaccia", "DimAnteprime", "256", &TProgramSettings::DimAnteprime, 256},
      {"Interfaccia", "DimAnteprime", "99999999999", &TProgramSettings::DimAnteprime, 32},
      {"Interfaccia", "LimiteUndo", "-1", &TProgramSettings::LimiteUndo, 0},
      {"Interfaccia", "LimiteUndo", "1000000", &TProgramSettings::LimiteUndo, 1000000},
      {"Interfaccia", "LimiteUndo", "2147483647", &TProgramSettings::LimiteUndo, 2147483646},
      {"Interfaccia", "ColoreSfondo", "-1", &TProgramSettings::ColoreSfondo, 0xFFFFFF},
      {"Interfaccia", "ColoreSfondo", "16777216", &TProgramSettings::ColoreSfondo, 0xFFFFFF},
      {"Interfaccia", "ColoreSfondo", "255", &TProgramSettings::ColoreSfondo, 255},
      {"GestioneCattura", "DelayCattura", "-2147483648", &TProgramSettings::DelayCattura, 0},
      {"GestioneCattura", "DelayCattura", "15000", &TProgramSettings::DelayCattura, 15000},
      {"GestioneCattura", "DelayCattura", "600000", &TProgramSettings::DelayCattura, 600000},
      {"GestioneCattura", "DelayCattura", "2147483647", &TProgramSettings::DelayCattura, 600000},
      {"GestioneCattura", "ScrollBorderWidth", "5000", &TProgramSettings::ScrollBorderWidth, 5000},
      {"GestioneCattura", "ScrollBorderWidth", "40000", &TProgramSettings::ScrollBorderWidth, 32767},
      {"GestioneCattura", "ScrollBorderColor", "-16", &TProgramSettings::ScrollBorderColor, 0},
      {"GestioneCattura", "XPadWindow", "-30", &TProgramSettings::XPadWindow, 0},
      {"GestioneCattura", "YPadWindow", "2147483647", &TProgramSettings::YPadWindow, 32767},
      {"Editor", "GrigliaX", "0", &TProgramSettings::GrigliaX, 1},
      {"Editor", "GrigliaY", "-7", &TProgramSettings::GrigliaY, 1},
      {"Editor", "GrigliaY", "200", &TProgramSettings::GrigliaY, 200},
  };
  for (const Case& c : cases) {
    LoadProgramSettings(Config(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n"), true);
    EXPECT_EQ(ProgramSettings.*c.field, c.wanted) << c.key << "=" << c.stored;
    const std::optional<TNumberRange> range = NumberSettingRange(c.section, c.key);
    ASSERT_TRUE(range) << c.key;
    EXPECT_TRUE(ProgramSettings.*c.field >= range->Min && ProgramSettings.*c.field <= range->Max) << c.key;
  }
  EXPECT_TRUE(NumberSettingRange("gestionecattura", "delaycattura")) << "names without case";
  EXPECT_FALSE(NumberSettingRange("Interfaccia", "Lingua"));
  EXPECT_FALSE(NumberSettingRange("Editor", "DelayCattura")) << "a key of another section";
}

// A folder below base of exactly length characters, made of short names, ending in "/".
std::string FolderOfLength(const std::string& base, std::size_t length) {
  std::string folder = base;
  while (folder.size() < length) folder += "cartella/";
  folder.resize(length);
  folder.back() = '/';
  return folder;
}

// A capture folder that is relative, too long or cannot hold the catalog gives the default:
// too long for the setting itself (read back cut, it would name another folder), for an
// image's path in the catalog, or for a name of the system; a folder where no file can be
// made, even when its rights say otherwise (the kernel's own folders, to root).
TEST_F(SettingsTest, UnusableCaptureFolders) {
  const std::string file = dir_.Write("a-file", "");
  const std::string fine = dir_.Path() + "new/folder";
  const std::string longest = FolderOfLength(dir_.Path(), kMaxCaptureFolderCharacters);
  using enum TFolderRefusal;
  struct Case {
    std::string stored, wanted;
    std::optional<TFolderRefusal> why;
    int error = 0;
  } const cases[] = {
      {"0", "", NotAbsolute},
      {"Pictures/Caps", "", NotAbsolute},
      {"/" + std::string(5000, 'x'), "", std::nullopt},  // too long to be read back: not stored
      {dir_.Path() + std::string(300, 'y'), "", TooLong},
      {FolderOfLength(dir_.Path(), 5012), "", std::nullopt},
      {FolderOfLength(dir_.Path(), 1500), "", TooLong},
      {FolderOfLength(dir_.Path(), kMaxCaptureFolderCharacters + 1), "", TooLong},
      {longest, longest, std::nullopt},
      {file + "/Caps", "", NotWritable, ENOTDIR},
      {"/proc/Ravelo/Caps", "", NotWritable},
      {"/sys/Caps", "", NotWritable, EACCES},
      {fine, fine + "/", std::nullopt},
      {dir_.Path(), dir_.Path(), std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    LoadProgramSettings(Config("[GestioneCattura]\r\nDirectoryCattura=" + c.stored + "\r\n"), true);
    EXPECT_EQ(ProgramSettings.DirectoryCattura, c.wanted) << c.stored.size() << " " << c.stored.substr(0, 80);
    const std::optional<TRefusedFolder>& refused = RefusedCaptureFolder();
    ASSERT_EQ(refused.has_value(), c.why.has_value()) << c.stored.substr(0, 80);
    if (!refused) continue;
    EXPECT_EQ(refused->Why, *c.why) << c.stored.substr(0, 80);
    EXPECT_EQ(refused->Folder, WithTrailingSlash(c.stored)) << c.stored.substr(0, 80);
    if (c.error != 0) {
      EXPECT_EQ(refused->Error, c.error) << c.stored;
    }
    if (c.why == NotWritable) {
      EXPECT_NE(refused->Error, 0) << c.stored;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(fine)) << "reading the setting creates nothing";
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".Ravelo")) << "the test file is left";
}

// The start tells what it could not use of the settings, naming the file or folder, why, and
// where captures go instead; with all well it tells nothing.
TEST_F(SettingsTest, StartWarningsNameTheFileOrFolderAndWhy) {
  ::setenv("XDG_DATA_HOME", (dir_.Path() + "data").c_str(), 1);
  const std::string ini = GetAppDataFolder() + "Config/Morvanta/Ravelo.ini";
  dir_.Write(ini.substr(dir_.Path().size()), "[GestioneCattura]\r\nDirectoryCattura=/sys/Catture\r\n");
  InitSettings();
  std::vector<std::string> warnings = StartSettingsWarnings("/home/u/Screenshots/");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "La cartella delle catture /sys/Catture/ non pu\xC3\xB2 essere usata (Permission denied): "
                         "le catture vanno nella cartella /home/u/Screenshots/.");

  // A settings file that cannot be read: no value of it is used.
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  InitSettings();
  warnings = StartSettingsWarnings("/home/u/Screenshots/");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Il file delle impostazioni " + ini + " non pu\xC3\xB2 essere letto (Is a directory): il "
                         "programma usa le impostazioni predefinite e lascia il file com'\xC3\xA8: le impostazioni "
                         "cambiate non potranno essere salvate.");

  std::filesystem::remove(ini);
  InitSettings();
  EXPECT_EQ(StartSettingsWarnings("/home/u/Screenshots/"), std::vector<std::string>{});
  FreeSharedConfig();
  SetUserDataDir("");
  ::unsetenv("XDG_DATA_HOME");
}

// A second start reads the user's language while the first may be using the user's folders:
// it finds it where the start would, and makes and writes nothing.
TEST_F(SettingsTest, StoredLanguageIsReadWithoutMakingAnything) {
  ::setenv("XDG_DATA_HOME", (dir_.Path() + "data").c_str(), 1);
  EXPECT_EQ(StoredLanguage(), "Italiano");
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "data")) << "the user data folder was made";
  const std::string ini = UserDataDirPath("<UserAppData>") + "Config/Morvanta/Ravelo.ini";
  dir_.Write(ini.substr(dir_.Path().size()), "[Interfaccia]\r\nLingua=English\r\n");
  const auto before = std::filesystem::last_write_time(ini);
  EXPECT_EQ(StoredLanguage(), "English");
  EXPECT_EQ(std::filesystem::last_write_time(ini), before);
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir_.Path() + "data"), {}), 4)
      << "something beside the settings file and its folders was made";
  ::unsetenv("XDG_DATA_HOME");
}

TEST(PreviewStrategy, CornerWordsWithoutCase) {
  for (const auto& [text, n] : std::vector<std::pair<std::string, int>>{{"Stretch", 0}, {"TopLeftCorner", 1},
                                                                        {"TOPRIGHTCORNER", 2}, {"bottomleftcorner", 3},
                                                                        {"BottomRightCorner", 4}, {"Corner", 0}})
    EXPECT_EQ(ParsePreviewStrategy(text), n) << text;
}

TEST_F(SettingsTest, EachCaptureKindHasItsOwnCommand) {
  LoadProgramSettings(Config("[Eventi]\r\nEvtCatturaLente=lens\r\nEvtCatturaScroll=scroll\r\nEvtCatturaArea=area\r\n"),
                      false);
  EXPECT_EQ(ProgramSettings.EvtCatturaLente, "lens");
  EXPECT_EQ(ProgramSettings.EvtCatturaScroll, "scroll");
  EXPECT_EQ(ProgramSettings.EvtCatturaArea, "area");
  EXPECT_EQ(ProgramSettings.EvtCatturaDesktop, "");
  EXPECT_EQ(ProgramSettings.EvtCatturaBrowser, "");
}

TEST_F(SettingsTest, CaptureSound) {
  const std::string wav = dir_.Write("beep.wav", "RIFF....WAVE");
  LoadProgramSettings(Config("[Eventi]\r\nPlayOnCapture=True\r\nFileToPlay=" + wav + "\r\n"), true);
  ASSERT_NE(ProgramSettings.CaptureSound, nullptr);
  EXPECT_EQ(*ProgramSettings.CaptureSound, "RIFF....WAVE");

  LoadProgramSettings(Config("[Eventi]\r\nPlayOnCapture=False\r\nFileToPlay=" + wav + "\r\n"), true);
  EXPECT_EQ(ProgramSettings.CaptureSound, nullptr);

  // A file that exists but cannot be read leaves no sound and the start goes on.
  LoadProgramSettings(Config("[Eventi]\r\nPlayOnCapture=True\r\nFileToPlay=/proc/self/mem\r\n"), true);
  EXPECT_EQ(ProgramSettings.CaptureSound, nullptr);
}

}  // namespace
}  // namespace ravelo
