#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"

namespace ravelo {

// The lines of an INI file with the way its bytes were laid out, so that a rewrite keeps it.
struct TIniLines {
  // How the file's text was stored: Windows-1252 (or UTF-8 behind a mark, where a text does
  // not fit it), UTF-8 without or always with a byte-order mark, or UTF-16 behind its mark.
  enum class Encoding { kProgram, kPlainUtf8, kMarkedUtf8, kUtf16Little, kUtf16Big };
  std::vector<std::string> lines;
  Encoding encoding = Encoding::kProgram;
  bool newlineOnly = false;   // "\n" line ends rather than CR LF
  bool lastLineEnded = true;  // a line end after the last line
};

// An INI file read and written the way the Windows profile functions do it: section and key
// names compared without case, the first match wins, values trimmed of blanks with one pair
// of enclosing quotes removed, and the file's order kept on write. Nothing is cached: every
// read parses the file again and every write rewrites it at once (atomically, Windows-1252 on
// disk or UTF-8 behind a byte-order mark when a text does not fit, CR LF line ends, new files
// created with mode 0600). A file that is valid UTF-8 without the mark, and not plain ASCII
// (one edited by hand), is read as UTF-8 and written back so; one that starts with a mark, UTF-8
// or UTF-16 (as Windows editors save it), is written back in its encoding behind its mark; a
// file with "\n" line ends keeps them. A file that exists but cannot be read, or is in an
// encoding the program cannot read (UTF-32, UTF-16 without its mark, broken UTF-16), reads as
// empty and is never written over: every write to it fails.
class TIniFile {
 public:
  // Read values are cut to this many characters, the size of the profile read buffer.
  static constexpr std::size_t kMaxValueLength = 2047;

  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // The value as ReadString gives it but not cut, or nothing when the key is missing.
  std::optional<std::string> ReadWholeString(std::string_view section, std::string_view key) const;
  // Decimal or hexadecimal ("$1F", "0x1F"); def when the text is not a number.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // A stored integer: 0 is false, any other number true; def when the text is not a number.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // 0 when the file can be read or does not exist; else the system's error number.
  int ReadError() const;

  // Each write returns false, with errno set, when the file could not be read or written; the
  // old file stays whole.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  // Section names in file order.
  TStringList ReadSections() const;
  // Key names of a section in file order.
  TStringList ReadSection(std::string_view section) const;
  // "Key=Value" lines of a section in file order, values as ReadString gives them.
  TStringList ReadSectionValues(std::string_view section) const;
  // The same with the values not cut.
  TStringList ReadSectionWholeValues(std::string_view section) const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  bool EraseSection(std::string_view section);
  bool DeleteKey(std::string_view section, std::string_view key);

 private:
  // The file's lines; nothing, with errno set, when it exists but cannot be read.
  std::optional<TIniLines> LoadLines() const;
  // The same with no lines for a file that cannot be read.
  std::vector<std::string> ReadLines() const;
  enum class Lines { kKeys, kCutValues, kWholeValues };
  // The key names of a section, or its "Key=Value" lines.
  TStringList SectionLines(std::string_view section, Lines kind) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key, bool cut) const;
  bool StoreLines(const TIniLines& lines) const;

  std::string fileName_;
};

// The same file read once when made and held in memory: reads and writes work on that copy,
// and UpdateFile writes it back, once, when a write changed it. For a file the program reads
// and writes many keys of at once (a window's placement), whatever its size. A file that could
// not be read is never written over.
class TMemIniFile {
 public:
  explicit TMemIniFile(std::string fileName);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // False, with errno set, when the file could not be read or written; the old file stays
  // whole.
  bool UpdateFile();

 private:
  std::string fileName_;
  TIniLines text_;
  int readError_ = 0;
  bool changed_ = false;
};

}  // namespace ravelo
