#include "foundation/Settings.h"

#include <gtest/gtest.h>

#include "foundation/Configurazione.h"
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
                             "DirectoryCattura= /home/u/Caps \r\n"),
                      true);
  EXPECT_EQ(ProgramSettings.DimAnteprime, 32);
  EXPECT_EQ(ProgramSettings.PreviewStrategy, 1);
  EXPECT_FALSE(ProgramSettings.TipoDelay);   // "delay" is not "Delay": that comparison keeps case
  EXPECT_FALSE(ProgramSettings.ScrollMode);  // "keyboard" is KEYBOARD: that one does not
  EXPECT_EQ(ProgramSettings.DirectoryCattura, "/home/u/Caps/");

  LoadProgramSettings(Config("[Interfaccia]\r\nDimAnteprime=0\r\n[GestioneCattura]\r\nTipoDelay=Delay\r\n"
                             "ScrollMode=Messages\r\nDirectoryCattura=/elsewhere\r\n"),
                      false);
  EXPECT_EQ(ProgramSettings.DimAnteprime, 0);
  EXPECT_TRUE(ProgramSettings.TipoDelay);
  EXPECT_TRUE(ProgramSettings.ScrollMode);
  EXPECT_EQ(ProgramSettings.DirectoryCattura, "/home/u/Caps/");  // read on the first load only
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
