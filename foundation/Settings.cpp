/*
 * Loads the program's settings from the configuration into the global ProgramSettings. Tables tie
 * each section and key to a field and a default, and LoadProgramSettings walks them, then reads
 * the few settings that need a conversion of their own. Numbers pass through ReadNumber, which
 * applies the ranges, and the capture folder through UsableFolder, which notes a refusal for
 * StartSettingsWarnings to tell the user about. InitSettings must run first, as it sets up the
 * shared configuration that the load uses.
 */
#include "foundation/Settings.h"

#include <algorithm>
#include <climits>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Folders.h"
#include "foundation/Sharedmodule.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"

namespace ravelo {

TProgramSettings ProgramSettings;

namespace {

constexpr const char* kUi = "Interfaccia";
constexpr const char* kCapture = "GestioneCattura";
constexpr const char* kExport = "Esportazione";
constexpr const char* kEditor = "Editor";
constexpr const char* kEvents = "Eventi";
constexpr const char* kConfigName = "Morvanta/Ravelo";
constexpr const char* kDefaultLanguage = "Italiano";

// One row of a settings table. The pointer to member lets a single loop fill fields of the same
// type, so a plain new setting needs just a new row. Default is a type of its own so that text
// rows can hold a literal instead of a std::string.
template <typename Field, typename Default>
struct Key {
  const char* section;
  const char* key;
  Field TProgramSettings::*field;
  Default def;
};

// The settings read as they are stored, with the defaults that hold when neither the file nor
// the template has a value.
const Key<std::string, const char*> kTextKeys[] = {
    {kUi, "Lingua", &TProgramSettings::Lingua, kDefaultLanguage},
    {kCapture, "KeyCatturaDesktop", &TProgramSettings::KeyCatturaDesktop, "Ctrl+F8"},
    {kCapture, "KeyCatturaFinestra", &TProgramSettings::KeyCatturaFinestra, "Ctrl+F9"},
    {kCapture, "KeyCatturaOggetto", &TProgramSettings::KeyCatturaOggetto, "Ctrl+F10"},
    {kCapture, "KeyCatturaSelezione", &TProgramSettings::KeyCatturaSelezione, "Ctrl+F11"},
    {kCapture, "KeyCatturaEventi", &TProgramSettings::KeyCatturaEventi, "(None)"},
    {kCapture, "KeyCatturaColore", &TProgramSettings::KeyCatturaColore, "Ctrl+F5"},
    {kCapture, "KeyCatturaLente", &TProgramSettings::KeyCatturaLente, "Ctrl+F4"},
    {kCapture, "KeyCatturaArea", &TProgramSettings::KeyCatturaArea, "(None)"},
    {kCapture, "WindowCaptureMode", &TProgramSettings::WindowCaptureMode, "Standard"},
    {kExport, "ReportPdf", &TProgramSettings::ReportPdf, kDefaultReportValue},
    {kEvents, "EvtCatturaDesktop", &TProgramSettings::EvtCatturaDesktop, ""},
    {kEvents, "EvtCatturaFinestra", &TProgramSettings::EvtCatturaFinestra, ""},
    {kEvents, "EvtCatturaOggetto", &TProgramSettings::EvtCatturaOggetto, ""},
    {kEvents, "EvtCatturaSelezione", &TProgramSettings::EvtCatturaSelezione, ""},
    {kEvents, "EvtCatturaScroll", &TProgramSettings::EvtCatturaScroll, ""},
    {kEvents, "EvtCatturaLente", &TProgramSettings::EvtCatturaLente, ""},
    {kEvents, "EvtCatturaBrowser", &TProgramSettings::EvtCatturaBrowser, ""},
    {kEvents, "EvtCatturaArea", &TProgramSettings::EvtCatturaArea, ""},
    {kEvents, "FileToPlay", &TProgramSettings::FileToPlay, ""},
};

// CompressedUndo is not in this table because LoadProgramSettings reads it on the first load only.
const Key<bool, bool> kFlagKeys[] = {
    {kUi, "ScalaAnteprime", &TProgramSettings::ScalaAnteprime, true},
    {kUi, "MostraHint", &TProgramSettings::MostraHint, true},
    {kUi, "MostraBalloon", &TProgramSettings::MostraBalloon, true},
    {kUi, "MetaMinimizzati", &TProgramSettings::MetaMinimizzati, false},
    {kUi, "AttributiMinimizzati", &TProgramSettings::AttributiMinimizzati, false},
    {kUi, "MetaAutoUpdate", &TProgramSettings::MetaAutoUpdate, false},
    {kUi, "CloseOnDone", &TProgramSettings::CloseOnDone, false},
    {kUi, "OnlyTray", &TProgramSettings::OnlyTray, true},
    {kUi, "CheckVersion", &TProgramSettings::CheckVersion, true},
    {kUi, "MinimizeOnClose", &TProgramSettings::MinimizeOnClose, true},
    {kCapture, "SalvaCursoreDesktop", &TProgramSettings::SalvaCursoreDesktop, false},
    {kCapture, "SalvaCursoreFinestra", &TProgramSettings::SalvaCursoreFinestra, false},
    {kCapture, "SalvaCursoreOggetto", &TProgramSettings::SalvaCursoreOggetto, false},
    {kCapture, "SalvaCursoreSelezione", &TProgramSettings::SalvaCursoreSelezione, false},
    {kCapture, "SalvaCursoreLente", &TProgramSettings::SalvaCursoreLente, false},
    {kCapture, "DelayEventi", &TProgramSettings::DelayEventi, false},
    {kCapture, "AlwaysSaveClipboard", &TProgramSettings::AlwaysSaveClipboard, false},
    {kExport, "ImmagineProporzionale", &TProgramSettings::ImmagineProporzionale, true},
    {kExport, "ImmagineInScala", &TProgramSettings::ImmagineInScala, true},
    {kEditor, "SeguiGriglia", &TProgramSettings::SeguiGriglia, false},
    {kEvents, "PlayOnCapture", &TProgramSettings::PlayOnCapture, false},
};

// How a number is stored: an integer, a colour (out of its range it takes its default, any
// other number the nearest end), or a text converted to a number (its default when it is not
// one).
enum class NumberKind { Integer, Colour, Text };

// The numbers with their defaults; their ranges are in kNumberRanges.
struct IntegerKey {
  const char* section;
  const char* key;
  int TProgramSettings::*field;
  // Must lie inside the key's range: ReadNumber returns it unchecked for a colour that is out of
  // range.
  int def;
  NumberKind kind = NumberKind::Integer;
};
constexpr int kMaxColour = 0xFFFFFF;
// Each row needs a partner in kNumberRanges with the same section and key, because ReadNumber uses
// the range without testing that there is one.
const IntegerKey kIntegerKeys[] = {
    {kUi, "DimAnteprime", &TProgramSettings::DimAnteprime, 32, NumberKind::Text},
    {kUi, "LimiteUndo", &TProgramSettings::LimiteUndo, 9},
    {kUi, "ColoreSfondo", &TProgramSettings::ColoreSfondo, kMaxColour, NumberKind::Colour},
    {kCapture, "DelayCattura", &TProgramSettings::DelayCattura, 200},
    {kCapture, "ScrollBorderWidth", &TProgramSettings::ScrollBorderWidth, 0},
    {kCapture, "ScrollBorderColor", &TProgramSettings::ScrollBorderColor, 0, NumberKind::Colour},
    {kCapture, "XPadWindow", &TProgramSettings::XPadWindow, 0},
    {kCapture, "YPadWindow", &TProgramSettings::YPadWindow, 0},
    {kEditor, "GrigliaX", &TProgramSettings::GrigliaX, 5},
    {kEditor, "GrigliaY", &TProgramSettings::GrigliaY, 5},
};

// The range of every number the program reads. LimiteUndo + 1 snapshots must be countable;
// a delay is at most ten minutes; pixel sizes fit the window system's 16-bit coordinates.
struct RangedKey {
  const char* section;
  const char* key;
  TNumberRange range;
};
constexpr int kMaxPixels = 32767;
// This table serves the load through ReadNumber and outside callers through NumberSettingRange, so
// a limit changed here holds for both. The grid steps start at 1, the other numbers at 0.
const RangedKey kNumberRanges[] = {
    {kUi, "DimAnteprime", {0, kMaxThumbnailSize}},
    {kUi, "LimiteUndo", {0, INT_MAX - 1}},
    {kUi, "ColoreSfondo", {0, kMaxColour}},
    {kCapture, "DelayCattura", {0, 600000}},
    {kCapture, "ScrollBorderWidth", {0, kMaxPixels}},
    {kCapture, "ScrollBorderColor", {0, kMaxColour}},
    {kCapture, "XPadWindow", {0, kMaxPixels}},
    {kCapture, "YPadWindow", {0, kMaxPixels}},
    {kEditor, "GrigliaX", {1, kMaxPixels}},
    {kEditor, "GrigliaY", {1, kMaxPixels}},
};

// The number as the program uses it: read as its kind is stored and brought into its range.
int ReadNumber(const TConfigurazione& c, const IntegerKey& k) {
  // A Text number is read as a string, with its default turned into text as well, and then
  // converted: "abc" for DimAnteprime gives 32. The range check below applies to both ways of
  // reading.
  const int value = k.kind == NumberKind::Text ? StrToIntDef(c.ReadString(k.section, k.key, std::to_string(k.def)), k.def)
                                               : c.ReadInteger(k.section, k.key, k.def);
  const TNumberRange range = *NumberSettingRange(k.section, k.key);
  if (value >= range.Min && value <= range.Max) return value;
  // A DelayCattura of 700000 becomes 600000 and a GrigliaX of 0 becomes 1, but a ColoreSfondo of
  // -1 becomes its default, since the nearest colour number is no nearer in looks.
  return k.kind == NumberKind::Colour ? k.def : std::clamp(value, range.Min, range.Max);
}

// Why the stored capture folder was turned down, or empty when it was accepted or none was stored.
// UsableFolder sets it; RefusedCaptureFolder and StartSettingsWarnings read it.
std::optional<TRefusedFolder> gRefusedCaptureFolder;

// The capture folder as stored, or empty (the default folder) when it is relative, too long
// for the names the catalog puts below it, or cannot hold files; why, in gRefusedCaptureFolder.
std::string UsableFolder(const std::string& folder) {
  // Cleared before anything else, so that a refusal from an earlier load does not outlive a folder
  // that is now accepted.
  gRefusedCaptureFolder.reset();
  // No stored folder is the normal case and not a refusal, so the user gets no warning for it.
  if (folder.empty()) return {};
  // The order decides which reason is given: a path that is both relative and too long is reported
  // as relative. The writing test comes last, so it sees only absolute paths within the limits.
  if (folder.front() != '/')
    gRefusedCaptureFolder = TRefusedFolder{folder, TFolderRefusal::NotAbsolute};
  else if (!platform::FolderFitsLimits(folder, kMaxCaptureFolderCharacters, kMaxCaptureFolderLength))
    gRefusedCaptureFolder = TRefusedFolder{folder, TFolderRefusal::TooLong};
  else if (const int error = platform::FolderWriteError(folder); error != 0)
    gRefusedCaptureFolder = TRefusedFolder{folder, TFolderRefusal::NotWritable, error};
  return gRefusedCaptureFolder ? std::string() : folder;
}

// A folder as a box names it: a folder too long to be shown whole is cut.
constexpr int kShownFolderCharacters = 120;
std::string ShownFolder(const std::string& folder) {
  // Counted in characters and not in bytes, so accented letters do not shorten what is shown. A
  // folder of 130 characters is shown as its first 120 and a mark for the cut.
  if (CharacterCount(folder) <= static_cast<std::size_t>(kShownFolderCharacters)) return folder;
  return std::string(FirstCharacters(folder, kShownFolderCharacters)) + "\xE2\x80\xA6";
}

std::string RefusalReason(const TRefusedFolder& refused) {
  switch (refused.Why) {
    case TFolderRefusal::NotAbsolute:
      return Translate("Messages.CartellaNonAssoluta", "non \xC3\xA8 un percorso completo");
    case TFolderRefusal::TooLong:
      return Translate("Messages.CartellaTroppoLunga", "il percorso \xC3\xA8 troppo lungo");
    case TFolderRefusal::NotWritable:
      break;
  }
  // Reached for NotWritable, the one refusal that UsableFolder stores with an error number.
  return SystemErrorText(refused.Error);
}

// The whole file, or null when there is no such file or it cannot be read.
std::shared_ptr<const std::string> LoadCaptureSound(const TProgramSettings& s) {
  // The bundled sound stands in when the chosen file does not exist. A chosen file that exists but
  // cannot be read gives no sound at all, because the choice is made before reading.
  const std::string path = FileExists(s.FileToPlay) ? s.FileToPlay : GetAppSubFolder("Media") + "Capture.wav";
  auto bytes = std::make_shared<std::string>();
  if (!FileExists(path) || !ReadWholeFile(path, *bytes)) return nullptr;
  return bytes;
}

}  // namespace

// Names are compared without case. Nothing is returned for a key that is not in the table, so a
// caller can also use this to learn whether a setting is a ranged number.
std::optional<TNumberRange> NumberSettingRange(std::string_view section, std::string_view key) {
  for (const RangedKey& k : kNumberRanges)
    if (SameText(section, k.section) && SameText(key, k.key)) return k.range;
  return std::nullopt;
}

// Goes through the same ReadNumber as the load, so the result is the number the program would work
// with, after default and range, and not the stored text. It reads the given config and leaves
// ProgramSettings alone.
std::optional<int> NumberSettingInUse(const TConfigurazione& config, std::string_view section, std::string_view key) {
  for (const IntegerKey& k : kIntegerKeys)
    if (SameText(section, k.section) && SameText(key, k.key)) return ReadNumber(config, k);
  return std::nullopt;
}

bool IsHotKeySetting(std::string_view section, std::string_view key) {
  // The hot keys are the keys "KeyCattura<command>" of the capture section.
  constexpr std::string_view prefix = "KeyCattura";
  // The size must exceed the prefix, so the bare name "KeyCattura" is not a hot key, while
  // "KeyCatturaLente" is.
  return SameText(section, kCapture) && key.size() > prefix.size() && SameText(key.substr(0, prefix.size()), prefix);
}

const std::optional<TRefusedFolder>& RefusedCaptureFolder() { return gRefusedCaptureFolder; }

std::string SettingsNotSavedText(const std::string& file, int error) {
  return TranslateFormat("Messages.ImpostazioniNonSalvate", "Impossibile salvare le impostazioni nel file {0} ({1}).",
                         {file, SystemErrorText(error)});
}

// Call it after the first load: the refusal it reports is found by UsableFolder, which runs only
// then. captureFolder is the folder named to the user as the one in use instead. The result is
// empty when there is nothing to tell.
std::vector<std::string> StartSettingsWarnings(const std::string& captureFolder) {
  std::vector<std::string> warnings;
  if (const TConfigurazione* config = UserConfig(); config && config->ReadError() != 0)
    warnings.push_back(TranslateFormat("Messages.ImpostazioniIlleggibili",
                                       "Il file delle impostazioni {0} non pu\xC3\xB2 essere letto ({1}): il "
                                       "programma usa le impostazioni predefinite e lascia il file com'\xC3\xA8: le "
                                       "impostazioni cambiate non potranno essere salvate.",
                                       {config->GetIniFileName(), SystemErrorText(config->ReadError())}));
  // The condition tests whether the optional holds a refusal, not what the refusal says.
  if (const auto& refused = gRefusedCaptureFolder)
    warnings.push_back(TranslateFormat("Messages.CartellaCattureNonUsabile",
                                       "La cartella delle catture {0} non pu\xC3\xB2 essere usata ({1}): le "
                                       "catture vanno nella cartella {2}.",
                                       {ShownFolder(refused->Folder), RefusalReason(*refused), captureFolder}));
  return warnings;
}

// Gives 1 to 4 for the four corners, whatever the case of the text, and 0 for anything else, which
// includes the default "Stretch" and misspelt names.
int ParsePreviewStrategy(const std::string& text) {
  const std::string t = UpperCase(text);
  if (t == "TOPLEFTCORNER") return 1;
  if (t == "TOPRIGHTCORNER") return 2;
  if (t == "BOTTOMLEFTCORNER") return 3;
  if (t == "BOTTOMRIGHTCORNER") return 4;
  return 0;
}

void InitSettings() {
  // Cleared here because the load below changes nothing when there is no user configuration.
  ProgramSettings.CaptureSound = nullptr;
  // Has to come before the load, which takes its values from the shared configuration.
  InitSharedConfig(kConfigName);
  LoadProgramSettings(true);
}

// Finds the language without the shared configuration, so it does not depend on InitSettings. It
// takes two steps: the configuration beside the program names the user's data folder, and the one
// in that folder holds the language. ProgramSettings is not touched.
std::string StoredLanguage() {
  const auto app = TConfigurazione::OpenReadOnly(GetAppSubFolder("Config"), kConfigName);
  const std::string userData = UserDataDirPath(app->ReadString("Avvio", "UserDir", "<UserAppData>"));
  return TConfigurazione::OpenReadOnly(userData + "Config", kConfigName)->ReadString(kUi, "Lingua", kDefaultLanguage);
}

void LoadProgramSettings(bool first) {
  // Without a user configuration the settings keep the values they have.
  if (const TConfigurazione* config = UserConfig()) LoadProgramSettings(*config, first);
}

// Reloading with first false refreshes all but CompressedUndo, DirectoryCattura and CaptureSound,
// which keep their values. The fields are set in place one after another, so code that reads
// ProgramSettings during a load can see a mix of old and new.
void LoadProgramSettings(const TConfigurazione& c, bool first) {
  TProgramSettings& s = ProgramSettings;
  for (const auto& k : kTextKeys) s.*k.field = c.ReadString(k.section, k.key, k.def);
  for (const auto& k : kFlagKeys) s.*k.field = c.ReadBool(k.section, k.key, k.def);
  for (const auto& k : kIntegerKeys) s.*k.field = ReadNumber(c, k);
  s.PreviewStrategy = ParsePreviewStrategy(c.ReadString(kUi, "PreviewStrategy", "Stretch"));
  // Exactly "Delay" gives true, and the case counts; any other text gives false.
  s.TipoDelay = c.ReadString(kCapture, "TipoDelay", "Sleep") == "Delay";
  // Here the case does not count, and any text but "KEYBOARD" gives true.
  s.ScrollMode = UpperCase(c.ReadString(kCapture, "ScrollMode", "KEYBOARD")) != "KEYBOARD";
  // Set by the program on each load and not read from the configuration.
  s.StripColor = 0xEEBAA6;

  if (first) {
    s.CompressedUndo = c.ReadBool(kUi, "CompressedUndo", false);
    // Trimmed before the slash is added, since afterwards a blank at the end would sit in front of
    // the slash and stay in the path. A refused folder is stored as empty, which means the default
    // one.
    s.DirectoryCattura = UsableFolder(WithTrailingSlash(Trim(c.ReadString(kCapture, "DirectoryCattura", ""))));
    // Must follow the table loops: PlayOnCapture and FileToPlay, which LoadCaptureSound uses, are
    // filled there. The file is not read when the sound is off.
    s.CaptureSound = s.PlayOnCapture ? LoadCaptureSound(s) : nullptr;
  }
}

}  // namespace ravelo
