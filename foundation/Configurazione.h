#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/StringList.h"

namespace ravelo {

// The field types a settings template declares; the number is what GetFieldType returns.
enum class SettingFieldType : int {
  None = 0,
  Int = 1,
  Float = 2,
  String = 3,
  CryptedString = 4,
  Bool = 5,
  Time = 6,
  Date = 7,
  DateTime = 8,
  Directory = 9,
  File = 10,
  Choice = 11,
  FixedChoice = 12,
  ChoiceIndex = 13,
  Color = 14,
};


// Typed settings over one INI file. A value that is not stored (or too long to be read back
// whole) falls back to the default the settings template declares for it, and only then to
// the caller's default, so the defaults shipped with the program live in one file. Nothing
// is cached: every read reads the file again and every write reaches it at once. The
// template is read once, when the store is made.
class TConfigurazione {
 public:
  static constexpr std::uint8_t kModeRegistry = 0;
  static constexpr std::uint8_t kModeIni = 1;
  // Stored as an integer, this number reads as "not stored".
  static constexpr int kAbsentInteger = 969696;

  // name may hold "/" ("Morvanta/Ravelo"): the INI file is folder + name + ".ini", its folder
  // created when missing. An empty folder means the per-user "Config" folder. Only the INI
  // mode stores anything; the registry mode of other platforms reads defaults and writes
  // nothing.
  TConfigurazione(std::string folder, std::string name, std::uint8_t mode, std::string seedFile);
  TConfigurazione(std::string folder, std::string name, std::uint8_t mode, std::string seedFile,
                  const std::string& templatePath);
  // An INI store that is only read (the shared configuration beside the program): it creates
  // no folder, and every write, backup and restore fails.
  static std::unique_ptr<TConfigurazione> OpenReadOnly(std::string folder, std::string name);
  // "<program folder>Config/Settings.tpl".
  static std::string DefaultTemplatePath();

  std::uint8_t GetMode() const { return mode_; }
  const std::string& GetIniFileName() const { return iniFileName_; }
  const std::string& GetRegistryKey() const { return registryKey_; }
  // The folder of the store's own files ("Settings.bkp", "<Key>.lst"), ending in "/".
  std::string GetConfigFolder() const;
  const std::string& GetSeedFile() const { return seedFile_; }
  // The first key of the password cipher; kDefaultCipherKey unless set.
  void SetCipherKey(std::string key) { cipherKey_ = std::move(key); }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  // The deciphered text; empty when the random file cannot be read or the stored text is not
  // a well-formed enciphered value.
  std::string ReadCrypted(std::string_view section, std::string_view key, std::string_view def) const;

  // Each write returns false when the file could not be written (the old file stays whole),
  // or the value is longer than a stored value can be.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  // Written with "." as the decimal separator, up to 15 significant digits.
  bool WriteFloat(std::string_view section, std::string_view key, double value);
  // False also when the random file cannot be read.
  bool WriteCrypted(std::string_view section, std::string_view key, std::string_view plain);

  // 0 when the settings file can be read or does not exist yet; else the system's error
  // number. A file that cannot be read gives the defaults and is never written over.
  int ReadError() const { return iniFile_ ? iniFile_->ReadError() : 0; }

  // The stored text exactly as read, or nothing when the key is not stored.
  std::optional<std::string> StoredText(std::string_view section, std::string_view key) const;

  bool HasTemplate() const { return templateLoaded_; }
  int GetSectionCount() const { return static_cast<int>(template_.size()); }
  // Throws std::out_of_range for a position outside the list.
  std::string GetSectionName(int index) const;
  int GetSectionIndex(std::string_view name) const;
  TStringList GetSectionKeys(std::string_view section) const;
  SettingFieldType GetFieldType(std::string_view section, std::string_view key) const;
  static std::string GetAttribute(std::string_view declaration, std::string_view attribute);
  std::string GetFieldAttribute(std::string_view section, std::string_view key, std::string_view attribute) const;
  // "FieldWidth"; -1 when absent, not a number, or without a template.
  int GetFieldWidth(std::string_view section, std::string_view key) const;

  // Captions from the language file: "Config.<Section>", "Config.<Section>.<Key>" and
  // "Config.<Section>.<Key>.Hint".
  TStringList GetSectionCaptions() const;
  std::string GetKeyCaption(std::string_view section, std::string_view key) const;
  std::string TranslateKey(std::string_view section, std::string_view key, std::string_view def) const;
  std::string GetKeyHint(std::string_view section, std::string_view key) const;

  // The backup of every key the template declares, as stored (enciphered values stay
  // enciphered; keys that are not stored are remembered as such), in "Settings.bkp" of the
  // configuration folder, mode 0600. False when it could not be written.
  bool BackupSettings();
  // Brings every declared key back to its backed-up state, deleting keys that were not
  // stored; keys already in that state are not written. Nothing happens without a complete
  // backup. False when a key could not be written back.
  bool RestoreSettings();
  void DeleteBackup();
  std::string BackupFileName() const { return GetConfigFolder() + "Settings.bkp"; }

 private:
  TConfigurazione(std::string folder, std::string name, std::uint8_t mode, std::string seedFile,
                  const std::string& templatePath, bool readOnly);

  struct TemplateSection {
    std::string name;
    TStringList declarations;  // "Key=Declaration" in file order
  };

  const TemplateSection* FindTemplateSection(std::string_view section) const;
  std::string Declaration(std::string_view section, std::string_view key) const;
  std::string TemplateDefault(std::string_view section, std::string_view key) const;
  // The stored "Key=Value" lines of a section, values as ReadString gives them.
  TStringList StoredSection(std::string_view section) const;
  std::string StoredOrEmpty(std::string_view section, std::string_view key) const;
  // The stored text, else the template's default; empty when neither gives one.
  std::string StoredOrTemplateDefault(std::string_view section, std::string_view key) const;
  std::optional<std::string> DigestTextOfSeed() const;

  std::uint8_t mode_;
  bool readOnly_;
  std::string folder_;
  std::string name_;
  std::string seedFile_;
  std::string iniFileName_;
  std::string registryKey_;
  std::string cipherKey_;
  std::optional<TIniFile> iniFile_;
  std::vector<TemplateSection> template_;
  bool templateLoaded_ = false;
};

// True when a text is no longer than a stored value can be (TIniFile::kMaxValueLength
// characters). A longer stored value counts as not stored, as it could only be read back cut,
// and a longer one is not written.
bool FitsStoredValue(std::string_view value);
// "True" or "False", as flags are stored.
std::string BoolToText(bool value);
// The float-to-text form of stored numbers: up to 15 significant digits, "." as separator.
std::string FloatToText(double value);

}  // namespace ravelo
