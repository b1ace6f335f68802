#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program-wide settings: loaded from the user configuration at start and again after the
// settings dialog is confirmed, then read directly by every subsystem (also from worker
// threads, which never run while they are reloaded).
namespace ravelo {

class TConfigurazione;

// What the settings store for the built-in PDF report, "Report/Default.scm" beside the program.
inline constexpr char kDefaultReportValue[] = "%BogusValue%";

// Zero, false or empty until InitSettings runs; the defaults are those of LoadProgramSettings.
struct TProgramSettings {
  // "Interfaccia"
  std::string Lingua;  // the current language; the language menu changes it for the run
  int DimAnteprime = 0;
  bool ScalaAnteprime = false;
  int PreviewStrategy = 0;  // 0 stretch, 1 to 4 a corner (ParsePreviewStrategy)
  bool MostraHint = false;
  bool MostraBalloon = false;
  bool MetaMinimizzati = false;
  bool AttributiMinimizzati = false;
  bool MetaAutoUpdate = false;
  bool CloseOnDone = false;
  bool OnlyTray = false;
  bool CheckVersion = false;
  int LimiteUndo = 0;
  int ColoreSfondo = 0;
  bool MinimizeOnClose = false;
  bool CompressedUndo = false;  // first load only

  // "GestioneCattura"
  bool SalvaCursoreDesktop = false;
  bool SalvaCursoreFinestra = false;
  bool SalvaCursoreOggetto = false;
  bool SalvaCursoreSelezione = false;
  bool SalvaCursoreLente = false;
  std::string KeyCatturaDesktop;
  std::string KeyCatturaFinestra;
  std::string KeyCatturaOggetto;
  std::string KeyCatturaSelezione;
  std::string KeyCatturaEventi;
  std::string KeyCatturaColore;
  std::string KeyCatturaLente;
  std::string KeyCatturaArea;
  int DelayCattura = 0;
  bool TipoDelay = false;  // true: the delay keeps handling events ("Delay"); false: a plain sleep
  bool DelayEventi = false;
  int ScrollBorderWidth = 0;
  int ScrollBorderColor = 0;
  bool ScrollMode = false;  // true: scroll with scroll messages; false: with key presses
  std::string WindowCaptureMode;
  int XPadWindow = 0;
  int YPadWindow = 0;
  bool AlwaysSaveClipboard = false;
  std::string DirectoryCattura;  // first load only; empty or ending in "/"

  // "Esportazione"
  bool ImmagineProporzionale = false;
  bool ImmagineInScala = false;
  std::string ReportPdf;

  // "Editor"
  int GrigliaX = 0;
  int GrigliaY = 0;
  bool SeguiGriglia = false;

  // "Eventi"
  std::string EvtCatturaDesktop;
  std::string EvtCatturaFinestra;
  std::string EvtCatturaOggetto;
  std::string EvtCatturaSelezione;
  std::string EvtCatturaScroll;
  std::string EvtCatturaLente;
  std::string EvtCatturaBrowser;
  std::string EvtCatturaArea;
  bool PlayOnCapture = false;
  std::string FileToPlay;

  // Not settings: the base colour of the thumbnail strip, and the capture sound's bytes
  // (null when no sound is to be played).
  int StripColor = 0;
  std::shared_ptr<const std::string> CaptureSound;

  bool operator==(const TProgramSettings&) const = default;
};

extern TProgramSettings ProgramSettings;

// The largest thumbnail size (DimAnteprime): the largest the strip's menu offers; larger values
// read from the settings are brought down to it.
inline constexpr int kMaxThumbnailSize = 256;
// The longest capture folder (DirectoryCattura) taken, in characters and in bytes: an image's
// path, the folder and "Capture_<n>.png", must fit the catalog's Path field of 1024
// characters, and the names the catalog writes below it ("Descriptors/Desc_<n>.scl" and its
// temporary twin) a path of the system. A longer, relative or unusable one gives the default
// folder.
inline constexpr std::size_t kMaxCaptureFolderCharacters = 1000;
inline constexpr std::size_t kMaxCaptureFolderLength = 3840;

// The range of a number setting, ends included: the program reads a stored value outside it as
// its nearest end (a colour as its default), and the settings dialog refuses one.
struct TNumberRange {
  int Min;
  int Max;
};
// The range of the number setting key of section (names without case); none for a key the
// program does not read as a bounded number.
std::optional<TNumberRange> NumberSettingRange(std::string_view section, std::string_view key);

// The value the program uses for a number setting of section and key (names without case):
// the stored one, else the template's, else the built-in default, brought into its range as
// LoadProgramSettings brings it. Nothing for a key the program does not read as a number.
std::optional<int> NumberSettingInUse(const TConfigurazione& config, std::string_view section, std::string_view key);

// True for the settings that name a global hot key by its text ("Ctrl+F8").
bool IsHotKeySetting(std::string_view section, std::string_view key);

// Why the first load gave the capture folder the user set up ("DirectoryCattura") way to the
// default one.
enum class TFolderRefusal { NotAbsolute, TooLong, NotWritable };
struct TRefusedFolder {
  std::string Folder;  // as stored, trimmed
  TFolderRefusal Why;
  int Error = 0;  // the system's error number of NotWritable
};
// What the last first load refused; nothing when it took the folder or none was set.
const std::optional<TRefusedFolder>& RefusedCaptureFolder();

// The text of the box that says the settings file could not be written, error (errno) saying why.
std::string SettingsNotSavedText(const std::string& file, int error);

// What the user is to be told at start of the settings as the first load found them, in the
// current language, one text a box: a settings file that cannot be read (so that nothing of
// it is used or written), a capture folder given way to captureFolder. None when all is well.
std::vector<std::string> StartSettingsWarnings(const std::string& captureFolder);

// Resolves the user data folder, creates the configuration stores (InitSharedConfig with
// "Morvanta/Ravelo") and loads the settings. Called once at start by the data module.
void InitSettings();
// The language the user's settings name, read as InitSettings would find it but without making
// or writing anything: for a start that ends before it sets up the user's folders. The
// default language when they name none.
std::string StoredLanguage();
// Loads every setting from UserConfig(); with first also "CompressedUndo", "DirectoryCattura"
// and the capture sound.
void LoadProgramSettings(bool first);
void LoadProgramSettings(const TConfigurazione& config, bool first);

// "TopLeftCorner" 1, "TopRightCorner" 2, "BottomLeftCorner" 3, "BottomRightCorner" 4, in any
// case; anything else 0.
int ParsePreviewStrategy(const std::string& text);

}  // namespace ravelo
