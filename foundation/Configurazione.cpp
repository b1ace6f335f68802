/*
 * Reads and writes program settings in an INI file, guided by a template that declares sections,
 * keys, types and defaults. The constructor loads the template once; the typed reads then try the
 * stored value, the template's DefaultValue and last the caller's default. The typed writes all
 * end in WriteString, which refuses read-only objects and over-long values. Encrypted settings
 * take the same path, with a digest of the seed file fed to the cipher. Backup and restore walk
 * the template, so keys it does not declare are neither saved nor changed.
 */
#include "foundation/Configurazione.h"

#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <unistd.h>

#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/SimpleCrypt.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"

namespace ravelo {
namespace {

// Marks a backup that was written to its end; a backup without it is never restored.
constexpr std::string_view kBackupSection = "*Backup*";
constexpr std::string_view kBackupCompleteKey = "Complete";

struct FieldTypeWord {
  std::string_view word;
  SettingFieldType type;
};

// The words must be in capitals, because GetFieldType capitalises the declaration before
// comparing. Several words may share one type, as INT and INTEGER do.
constexpr FieldTypeWord kFieldTypeWords[] = {
    {"INT", SettingFieldType::Int},
    {"INTEGER", SettingFieldType::Int},
    {"FLOAT", SettingFieldType::Float},
    {"DOUBLE", SettingFieldType::Float},
    {"STRING", SettingFieldType::String},
    {"CRYPTEDSTRING", SettingFieldType::CryptedString},
    {"BOOL", SettingFieldType::Bool},
    {"BOOLEAN", SettingFieldType::Bool},
    {"TIME", SettingFieldType::Time},
    {"DATE", SettingFieldType::Date},
    {"DATETIME", SettingFieldType::DateTime},
    {"DIRECTORY", SettingFieldType::Directory},
    {"FILE", SettingFieldType::File},
    {"CHOICE", SettingFieldType::Choice},
    {"FIXEDCHOICE", SettingFieldType::FixedChoice},
    {"CHOICEINDEX", SettingFieldType::ChoiceIndex},
    {"COLOR", SettingFieldType::Color},
};

// A value written so that the INI reader gives it back unchanged: quoted when its blanks at
// either end or its own enclosing quotes would otherwise be lost.
std::string IniValueText(std::string_view value) {
  // The empty test comes first because front and back are undefined on an empty view. A value that
  // starts with a quote gets a second pair: "x" becomes ""x"", so removing the outer pair gives
  // "x" back. Quotes inside are not escaped.
  const bool needsQuotes = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                              value.back() == ' ' || value.back() == '\t' ||
                                              value.front() == '"' || value.front() == '\'');
  return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

// The value of key among "Key=Value" lines, or nothing when the key is not among them.
std::optional<std::string> ValueIn(const TStringList& values, std::string_view key) {
  const int i = values.IndexOfName(key);
  if (i < 0) return std::nullopt;
  return values.ValueFromIndex(i);
}

}  // namespace

// The limit is inclusive: a value of exactly kMaxValueLength characters still fits.
bool FitsStoredValue(std::string_view value) { return CharacterCount(value) <= TIniFile::kMaxValueLength; }

std::string BoolToText(bool value) { return value ? "True" : "False"; }

std::string FloatToText(double value) {
  char buf[64];
  // At most 15 significant digits, without trailing zeros and with a point in any locale: 1.0
  // gives "1", and 0.1 + 0.2 gives "0.3". The longest result is far below 64 characters, so the
  // error code needs no check.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

TConfigurazione::TConfigurazione(std::string folder, std::string name, std::uint8_t mode, std::string seedFile)
    : TConfigurazione(std::move(folder), std::move(name), mode, std::move(seedFile), DefaultTemplatePath()) {}

TConfigurazione::TConfigurazione(std::string folder, std::string name, std::uint8_t mode, std::string seedFile,
                                 const std::string& templatePath)
    : TConfigurazione(std::move(folder), std::move(name), mode, std::move(seedFile), templatePath, false) {}

// The other constructors delegate here. GetConfigFolder, called in the body, reads mode_ and
// folder_, so both must be set by then. A read-only object does not create the settings folder.
TConfigurazione::TConfigurazione(std::string folder, std::string name, std::uint8_t mode, std::string seedFile,
                                 const std::string& templatePath, bool readOnly)
    : mode_(mode),
      readOnly_(readOnly),
      folder_(std::move(folder)),
      name_(std::move(name)),
      seedFile_(std::move(seedFile)),
      cipherKey_(kDefaultCipherKey) {
  if (mode_ == kModeIni) {
    iniFileName_ = GetConfigFolder() + name_ + ".ini";
    if (!readOnly_) platform::ForceDirectories(ExtractFilePath(iniFileName_));
    iniFile_.emplace(iniFileName_);
  } else if (mode_ == kModeRegistry) {
    // No INI file is opened in this mode, so reads fall through to the defaults and writes return
    // false.
    registryKey_ = "Software," + name_;
  }
  // Without a template file the object still works: templateLoaded_ stays false, field types come
  // back as None, widths as -1, and backup and restore succeed without doing anything.
  if (FileExists(templatePath)) {
    const TIniFile tpl(templatePath);
    for (const auto& section : tpl.ReadSections().Texts())
      template_.push_back({section, tpl.ReadSectionValues(section)});
    templateLoaded_ = true;
  }
}

std::unique_ptr<TConfigurazione> TConfigurazione::OpenReadOnly(std::string folder, std::string name) {
  return std::unique_ptr<TConfigurazione>(
      new TConfigurazione(std::move(folder), std::move(name), kModeIni, "", DefaultTemplatePath(), true));
}

std::string TConfigurazione::DefaultTemplatePath() { return GetAppFolder() + "Config/Settings.tpl"; }

std::string TConfigurazione::GetConfigFolder() const {
  // The caller's folder counts only in INI mode; otherwise, or when it is empty, the application
  // data folder is used.
  if (mode_ != kModeIni || folder_.empty()) return GetAppDataSubFolder("Config");
  return WithTrailingSlash(folder_);
}

std::optional<std::string> TConfigurazione::StoredText(std::string_view section, std::string_view key) const {
  return ValueIn(StoredSection(section), key);
}

// Gives the section's stored lines without those whose value is over the length limit. Such a
// value counts as absent, not as a shortened one, and StoredOrEmpty applies the same rule to a
// single key.
TStringList TConfigurazione::StoredSection(std::string_view section) const {
  TStringList stored;
  if (!iniFile_) return stored;
  const TStringList lines = iniFile_->ReadSectionWholeValues(section);
  for (int i = 0; i < lines.Count(); ++i)
    if (FitsStoredValue(lines.ValueFromIndex(i))) stored.Add(lines[i]);
  return stored;
}

std::string TConfigurazione::StoredOrEmpty(std::string_view section, std::string_view key) const {
  const std::optional<std::string> stored = iniFile_ ? iniFile_->ReadWholeString(section, key) : std::nullopt;
  return stored && FitsStoredValue(*stored) ? *stored : std::string();
}

// Section names match without regard to case. The pointer leads into template_, which is filled
// only in the constructor; adding sections later could leave it dangling.
const TConfigurazione::TemplateSection* TConfigurazione::FindTemplateSection(std::string_view section) const {
  for (const auto& s : template_)
    if (SameText(s.name, section)) return &s;
  return nullptr;
}

std::string TConfigurazione::Declaration(std::string_view section, std::string_view key) const {
  const TemplateSection* s = FindTemplateSection(section);
  return s ? s->declarations.Value(key) : std::string();
}

std::string TConfigurazione::TemplateDefault(std::string_view section, std::string_view key) const {
  return GetAttribute(Declaration(section, key), "DefaultValue");
}

// An empty stored value counts as none, so storing an empty text brings the template's default
// back instead of overriding it.
std::string TConfigurazione::StoredOrTemplateDefault(std::string_view section, std::string_view key) const {
  std::string s = StoredOrEmpty(section, key);
  return s.empty() ? TemplateDefault(section, key) : s;
}

std::string TConfigurazione::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  std::string s = StoredOrTemplateDefault(section, key);
  return s.empty() ? std::string(def) : s;
}

bool TConfigurazione::ReadBool(std::string_view section, std::string_view key, bool def) const {
  const std::string s = StoredOrTemplateDefault(section, key);
  // Only "true", in any case, is true. Any other non-empty text, such as "1" or "yes", gives false
  // and not def.
  return s.empty() ? def : UpperCase(s) == "TRUE";
}

int TConfigurazione::ReadInteger(std::string_view section, std::string_view key, int def) const {
  // kAbsentInteger stands for "no usable number", so a stored number equal to it is taken as
  // absent. With template default 10 and def 3, a missing or unreadable stored value gives 10;
  // with no template default either, v keeps the marker and the last line returns 3.
  int v = StrToIntDef(StoredOrEmpty(section, key), kAbsentInteger);
  if (v != kAbsentInteger) return v;
  const std::string d = TemplateDefault(section, key);
  if (!d.empty()) v = StrToIntDef(d, def);
  return v == kAbsentInteger ? def : v;
}

double TConfigurazione::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const std::string s = StoredOrTemplateDefault(section, key);
  // Text that is not a number gives def directly; unlike in ReadInteger, the template's default is
  // not tried after an unreadable stored value.
  return s.empty() ? def : StrToFloatDef(s, def);
}

// Hashes the seed file anew on each call and turns a hashing failure into an empty result, so that
// callers report it without an exception.
std::optional<std::string> TConfigurazione::DigestTextOfSeed() const {
  try {
    TSecHash hash;
    return DigestText(hash.HashFile(seedFile_));
  } catch (const ESecHashException&) {
    return std::nullopt;
  }
}

std::string TConfigurazione::ReadCrypted(std::string_view section, std::string_view key, std::string_view def) const {
  // A default from the template or from def is decrypted like a stored value, so it must be given
  // in encrypted form. If the seed cannot be hashed or the decryption fails, the result is empty,
  // not def.
  const std::string stored = ReadString(section, key, def);
  const auto digest = DigestTextOfSeed();
  if (!digest) return {};
  return DecryptSetting(stored, *digest, cipherKey_).value_or(std::string());
}

bool TConfigurazione::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (readOnly_) {
    // Not written because it could not be read; a file read only by design is not written at all.
    errno = ReadError() != 0 ? ReadError() : EROFS;
    return false;
  }
  // An over-long value is refused whole, since the reads would treat it as absent.
  return iniFile_ && FitsStoredValue(value) && iniFile_->WriteString(section, key, value);
}

bool TConfigurazione::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, BoolToText(value));
}

bool TConfigurazione::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TConfigurazione::WriteFloat(std::string_view section, std::string_view key, double value) {
  return WriteString(section, key, FloatToText(value));
}

bool TConfigurazione::WriteCrypted(std::string_view section, std::string_view key, std::string_view plain) {
  const auto digest = DigestTextOfSeed();
  if (!digest) return false;
  // The length limit applies to the encrypted text, not to plain.
  return WriteString(section, key, EncryptSetting(plain, *digest, cipherKey_));
}

std::string TConfigurazione::GetSectionName(int index) const {
  // Checked before the cast below, which would turn a negative index into a huge one.
  if (index < 0 || index >= GetSectionCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return template_[static_cast<std::size_t>(index)].name;
}

int TConfigurazione::GetSectionIndex(std::string_view name) const {
  for (std::size_t i = 0; i < template_.size(); ++i)
    if (SameText(template_[i].name, name)) return static_cast<int>(i);
  return -1;
}

TStringList TConfigurazione::GetSectionKeys(std::string_view section) const {
  TStringList keys;
  if (const TemplateSection* s = FindTemplateSection(section))
    for (int i = 0; i < s->declarations.Count(); ++i) keys.Add(s->declarations.Name(i));
  return keys;
}

SettingFieldType TConfigurazione::GetFieldType(std::string_view section, std::string_view key) const {
  if (!templateLoaded_) return SettingFieldType::None;
  // Capitalising the whole declaration makes both the attribute name and its word independent of
  // case: "FieldType=Integer" is looked up as INTEGER and gives Int.
  const std::string word = GetAttribute(UpperCase(Declaration(section, key)), "FIELDTYPE");
  for (const auto& w : kFieldTypeWords)
    if (word == w.word) return w.type;
  return SettingFieldType::None;
}

// Splits a declaration such as FieldType=STRING,DefaultValue=a=b into its items and returns the
// value of the first one with the wanted name. Only the first equals sign separates, so
// DefaultValue gives a=b here. Items without one are skipped.
std::string TConfigurazione::GetAttribute(std::string_view declaration, std::string_view attribute) {
  for (const std::string& item : SplitCommaText(declaration)) {
    const auto eq = item.find('=');
    if (eq != std::string::npos && SameText(std::string_view(item).substr(0, eq), attribute))
      return item.substr(eq + 1);
  }
  return {};
}

std::string TConfigurazione::GetFieldAttribute(std::string_view section, std::string_view key,
                                               std::string_view attribute) const {
  return GetAttribute(Declaration(section, key), attribute);
}

int TConfigurazione::GetFieldWidth(std::string_view section, std::string_view key) const {
  if (!templateLoaded_) return -1;
  return StrToIntDef(GetFieldAttribute(section, key, "FieldWidth"), -1);
}

TStringList TConfigurazione::GetSectionCaptions() const {
  TStringList captions;
  for (const auto& s : template_) {
    const std::string key = "Config." + s.name;
    // The lookup key is also the fallback, so each template section gets a caption and the list
    // keeps the same indexes as GetSectionName.
    captions.Add(Translate(key, key));
  }
  return captions;
}

std::string TConfigurazione::GetKeyCaption(std::string_view section, std::string_view key) const {
  return TranslateKey(section, key, std::string(section) + "." + std::string(key));
}

std::string TConfigurazione::TranslateKey(std::string_view section, std::string_view key, std::string_view def) const {
  return Translate("Config." + std::string(section) + "." + std::string(key), def);
}

std::string TConfigurazione::GetKeyHint(std::string_view section, std::string_view key) const {
  return Translate("Config." + std::string(section) + "." + std::string(key) + ".Hint", "");
}

// Builds the whole backup in memory from the declared keys that have a stored value. A key without
// one is left out, which RestoreSettings takes as an order to delete it. The completion mark is
// added last.
bool TConfigurazione::BackupSettings() {
  if (readOnly_) return false;
  if (!templateLoaded_) return true;
  std::string text;
  for (const auto& s : template_) {
    text += "[" + s.name + "]\r\n";
    const TStringList stored = StoredSection(s.name);
    for (int i = 0; i < s.declarations.Count(); ++i) {
      const std::string key = s.declarations.Name(i);
      if (const auto value = ValueIn(stored, key)) text += key + "=\"" + *value + "\"\r\n";
    }
    text += "\r\n";
  }
  text += "[" + std::string(kBackupSection) + "]\r\n" + std::string(kBackupCompleteKey) + "=True\r\n";
  // A new file, so that it gets mode 0600 whatever an older backup had.
  const std::string path = BackupFileName();
  ::unlink(path.c_str());
  return WriteFileAtomically(path, EncodeTextFile(text), 0600);
}

bool TConfigurazione::RestoreSettings() {
  if (readOnly_) return false;
  if (!templateLoaded_ || !iniFile_) return true;
  const TIniFile backup(BackupFileName());
  // This check guards the settings: with a missing or unfinished backup, keys would look absent
  // from it and the loop below would delete them. Nothing is changed then, and the result is still
  // true.
  if (backup.ReadString(kBackupSection, kBackupCompleteKey, "") != "True") return true;
  bool ok = true;
  for (const auto& s : template_) {
    // A key's write touches no other key, so each section is read once from either file.
    const TStringList backedUp = backup.ReadSectionValues(s.name), stored = StoredSection(s.name);
    for (int i = 0; i < s.declarations.Count(); ++i) {
      const std::string key = s.declarations.Name(i);
      const std::optional<std::string> saved = ValueIn(backedUp, key);
      // Equal also means absent on both sides. Stored 7 and saved 5 writes 5; stored 7 with
      // nothing saved deletes the key; stored 5 and saved 5 leaves the file alone.
      if (ValueIn(stored, key) == saved) continue;
      // The write stands before "&& ok" so that it still runs after an earlier failure: one bad
      // key makes the result false but does not stop the others from being restored.
      ok = (saved ? iniFile_->WriteString(s.name, key, IniValueText(*saved)) : iniFile_->DeleteKey(s.name, key)) && ok;
    }
  }
  return ok;
}

void TConfigurazione::DeleteBackup() {
  // The result of unlink is ignored, so having no backup to delete is not an error.
  if (!readOnly_) ::unlink(BackupFileName().c_str());
}

}  // namespace ravelo
