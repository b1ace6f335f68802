/*
 * Reads and changes INI files as lists of lines, so that order, comments and blank lines survive a
 * rewrite. LoadIniLines decodes the bytes and splits them, the helpers find or change a section's
 * lines, and StoreIniLines joins and encodes them again with the layout noted while loading.
 * TIniFile goes through a load on each read or write, while TMemIniFile loads in its constructor
 * and stores in UpdateFile. A failed load travels as an empty optional with the reason in errno,
 * and the writing methods stop there, so an unreadable file is not replaced by an empty one.
 */
#include "foundation/IniFile.h"

#include <algorithm>
#include <cerrno>

#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"

namespace ravelo {
namespace {

// Strips spaces and tabs only; a text of nothing else gives an empty view. The result points into
// s and lives no longer than it.
std::string_view TrimView(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The name of a "[Section]" line, or false when the line is not one.
bool SectionName(std::string_view line, std::string_view& name) {
  line = TrimView(line);
  if (line.empty() || line.front() != '[') return false;
  const auto close = line.find(']');
  // For "[Main]" the bracket is at 5, so 4 characters are taken from index 1. Without a closing
  // bracket the rest of the line is the name, so "[Main" still opens a section.
  name = TrimView(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  return true;
}

// The key of a "Key=Value" line; false for blank lines, comments and lines without "=".
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  // The first "=" splits the line, so "a=b=c" has the key "a" and the value "b=c".
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimView(line.substr(0, eq));
  // A commented-out setting such as ";Key=1" also has an "=", so the first character of the
  // trimmed key decides.
  if (!key.empty() && key.front() == ';') return false;
  value = line.substr(eq + 1);
  return true;
}

// The value trimmed and without one pair of enclosing quotes; cut to kMaxValueLength
// characters when cut is set.
std::string CleanValue(std::string_view raw, bool cut) {
  std::string_view v = TrimView(raw);
  // The size test keeps a lone quote character from counting as both ends of a pair. Blanks inside
  // the quotes stay, since trimming was done before.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  // Cut after the quotes are gone, so they do not count towards the limit.
  if (cut) v = FirstCharacters(v, static_cast<int>(TIniFile::kMaxValueLength));
  return std::string(v);
}

// Line range [begin, end) of the body of the first section called name; begin is the index
// of the section line itself, or npos when the section is missing.
struct SectionRange {
  std::size_t header = std::string::npos;
  std::size_t end = 0;
};

// The first section of that name wins: its range runs to the next section line, whatever that one
// is called, or to the end of the file. A later section with the same name is not looked at.
SectionRange FindSection(const std::vector<std::string>& lines, std::string_view section) {
  SectionRange r;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!SectionName(lines[i], name)) continue;
    if (r.header != std::string::npos) {
      r.end = i;
      return r;
    }
    if (SameText(name, section)) r.header = i;
  }
  r.end = lines.size();
  return r;
}

std::size_t FindKey(const std::vector<std::string>& lines, const SectionRange& r, std::string_view key) {
  // For a missing section r.end is the number of lines, so without this test the search would not
  // know that there is no body.
  if (r.header == std::string::npos) return std::string::npos;
  for (std::size_t i = r.header + 1; i < r.end; ++i) {
    std::string_view k, v;
    if (KeyOf(lines[i], k, v) && SameText(k, key)) return i;
  }
  return std::string::npos;
}

// The key's value as ReadString or ReadWholeString gives it; nothing when the key is missing.
std::optional<std::string> FindValue(const std::vector<std::string>& lines, std::string_view section,
                                     std::string_view key, bool cut) {
  const auto i = FindKey(lines, FindSection(lines, section), key);
  if (i == std::string::npos) return std::nullopt;
  std::string_view k, v;
  // FindKey gives just the index, so the line is split again for its value. The views point into
  // lines, and CleanValue copies the text out before TIniFile::Value drops them.
  KeyOf(lines[i], k, v);
  return CleanValue(v, cut);
}

// Sets the key's line; false when the lines already held it so.
bool WriteValue(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value) {
  const SectionRange r = FindSection(lines, section);
  // The whole line is compared and replaced, not just the value: writing 1 over "Key = 1" counts
  // as a change and leaves "Key=1".
  std::string line = std::string(key) + "=" + std::string(value);
  if (r.header == std::string::npos) {
    // A blank line sets the new section off from the text above, unless the file is empty or
    // already ends in a blank line.
    if (!lines.empty() && !TrimView(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::move(line));
  } else if (const auto i = FindKey(lines, r, key); i != std::string::npos) {
    if (lines[i] == line) return false;
    lines[i] = std::move(line);
  } else {
    // After the section's last non-blank line, so the blank line before the next section stays.
    std::size_t at = r.end;
    while (at > r.header + 1 && TrimView(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  }
  return true;
}

// True when text has a byte outside ASCII.
bool HasNonAscii(std::string_view text) {
  // The cast matters where char is signed: there a byte such as 0xE8 is negative and would compare
  // as less than 0x80.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// The text of a file's bytes and how they were stored; nothing, with errno set, for an
// encoding the program cannot read: UTF-32, or bytes 0 that only UTF-16 without its mark has.
std::optional<std::string> DecodeIni(std::string_view raw, TIniLines::Encoding& encoding) {
  using Encoding = TIniLines::Encoding;
  // Tested before UTF-16 because the little-endian UTF-32 mark begins with the two bytes of the
  // UTF-16 one. The explicit length 4 is needed since the marks contain zero bytes.
  const bool utf32 = raw.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
                     raw.starts_with(std::string_view("\0\0\xFE\xFF", 4));
  std::optional<std::string> text;
  if (!utf32 && (raw.starts_with(kUtf16LittleMark) || raw.starts_with(kUtf16BigMark))) {
    const bool big = raw.starts_with(kUtf16BigMark);
    encoding = big ? Encoding::kUtf16Big : Encoding::kUtf16Little;
    text = DecodeUtf16(raw.substr(kUtf16BigMark.size()), big);
  } else if (!utf32 && raw.find('\0') == std::string_view::npos) {
    // Plain ASCII is valid UTF-8 too, so it needs a byte outside ASCII to count as kPlainUtf8; an
    // ASCII file stays kProgram and is written as the program's own files are.
    encoding = raw.starts_with(kUtf8Mark)                    ? Encoding::kMarkedUtf8
               : HasNonAscii(raw) && IsValidUtf8(raw) ? Encoding::kPlainUtf8
                                                          : Encoding::kProgram;
    text = DecodeTextFile(raw);
  }
  // Covers the refused encodings and a decoder that returned nothing, so that callers find a
  // reason in errno either way.
  if (!text) errno = EILSEQ;
  return text;
}

// The bytes of text in the encoding a file was read in. A text that a plain UTF-8 file cannot
// hold whole goes as the program's own files do.
std::string EncodeIni(const std::string& text, TIniLines::Encoding encoding) {
  using Encoding = TIniLines::Encoding;
  // The UTF-8 cases check the text again because a value set since the file was read can bring in
  // bytes that are not UTF-8; they then leave the switch for the program's own encoding.
  switch (encoding) {
    case Encoding::kUtf16Little:
      return std::string(kUtf16LittleMark) + EncodeUtf16(text, false);
    case Encoding::kUtf16Big:
      return std::string(kUtf16BigMark) + EncodeUtf16(text, true);
    case Encoding::kMarkedUtf8:
      if (IsValidUtf8(text)) return std::string(kUtf8Mark) + text;
      break;
    case Encoding::kPlainUtf8:
      if (IsValidUtf8(text)) return text;
      break;
    case Encoding::kProgram:
      break;
  }
  return EncodeTextFile(text);
}

// The lines of the file; none for a file that does not exist. Nothing, with errno set, for a
// file that exists but cannot be read: writing it would lose what it holds.
std::optional<TIniLines> LoadIniLines(const std::string& fileName) {
  std::string raw;
  TIniLines read;
  if (!ReadWholeFile(fileName, raw)) {
    // A missing file is a normal start: the defaults of TIniLines then give a new file CR LF line
    // ends, one after the last line too. Any other error must stay a failure.
    if (errno == ENOENT) return read;
    return std::nullopt;
  }
  const std::optional<std::string> decoded = DecodeIni(raw, read.encoding);
  if (!decoded) return std::nullopt;
  const std::string& text = *decoded;
  // One CR LF anywhere makes the whole file go back with CR LF, and so does a text without any
  // line end.
  read.newlineOnly = text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos;
  // An empty text counts as ended, so the first key written to an empty file gets its line end.
  read.lastLineEnded = text.empty() || text.back() == '\n';
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::size_t end = nl;
    // The test end > pos keeps a blank line from looking at the character before its own start,
    // which at pos 0 would lie outside the text.
    if (end > pos && text[end - 1] == '\r') --end;
    read.lines.emplace_back(text, pos, end - pos);
    // Steps over the line end. "a\r\nb" gives "a", then "b"; "a\n" gives just "a", because pos
    // reaches the size, and lastLineEnded remembers the line end.
    pos = nl + 1;
  }
  return read;
}

bool StoreIniLines(const std::string& fileName, const TIniLines& lines) {
  const char* const lineEnd = lines.newlineOnly ? "\n" : "\r\n";
  std::string text;
  for (std::size_t i = 0; i < lines.lines.size(); ++i) {
    // Line ends go between the lines; the one after the last line is added below only if the file
    // had it.
    if (i > 0) text += lineEnd;
    text += lines.lines[i];
  }
  if (lines.lastLineEnded && !lines.lines.empty()) text += lineEnd;
  return WriteFileAtomically(fileName, EncodeIni(text, lines.encoding), 0600);
}

}  // namespace

std::optional<TIniLines> TIniFile::LoadLines() const { return LoadIniLines(fileName_); }

// Drops the difference between an empty and an unreadable file, which suits reading. Methods that
// write use LoadLines instead, since they must tell the two apart.
std::vector<std::string> TIniFile::ReadLines() const {
  auto read = LoadLines();
  return read ? std::move(read->lines) : std::vector<std::string>();
}

// errno is read right after the failed load, in the same expression, before another call can
// change it.
int TIniFile::ReadError() const { return LoadLines() ? 0 : errno; }

bool TIniFile::StoreLines(const TIniLines& lines) const { return StoreIniLines(fileName_, lines); }

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view key, bool cut) const {
  return FindValue(ReadLines(), section, key, cut);
}

// The default stands in for a missing key only: a line "Key=" gives an empty string, not def.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  return Value(section, key, true).value_or(std::string(def));
}

std::optional<std::string> TIniFile::ReadWholeString(std::string_view section, std::string_view key) const {
  return Value(section, key, false);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  // With "" as the default a missing key and a text that is not a number both end in StrToIntDef,
  // which supplies def.
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // The default passes through as 1 or 0, so a stored word such as "true" gives def and not true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // The file is loaded afresh just before the change, so edits made to it since an earlier call
  // are kept. It is stored even when the line was already the same.
  auto read = LoadLines();
  if (!read) return false;
  WriteValue(read->lines, section, key, value);
  return StoreLines(*read);
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

TStringList TIniFile::ReadSections() const {
  TStringList out;
  for (const auto& line : ReadLines()) {
    std::string_view name;
    if (SectionName(line, name)) out.Add(std::string(name));
  }
  return out;
}

TStringList TIniFile::SectionLines(std::string_view section, Lines kind) const {
  TStringList out;
  const auto lines = ReadLines();
  const SectionRange r = FindSection(lines, section);
  if (r.header == std::string::npos) return out;
  for (std::size_t i = r.header + 1; i < r.end; ++i) {
    std::string_view k, v;
    // Repeated keys are each added here, while the lookups by key see the first one. Keys come out
    // trimmed, so "Key = 1" is listed as "Key=1".
    if (KeyOf(lines[i], k, v))
      out.Add(kind == Lines::kKeys ? std::string(k) : std::string(k) + "=" + CleanValue(v, kind == Lines::kCutValues));
  }
  return out;
}

TStringList TIniFile::ReadSection(std::string_view section) const { return SectionLines(section, Lines::kKeys); }

TStringList TIniFile::ReadSectionValues(std::string_view section) const {
  return SectionLines(section, Lines::kCutValues);
}

TStringList TIniFile::ReadSectionWholeValues(std::string_view section) const {
  return SectionLines(section, Lines::kWholeValues);
}

bool TIniFile::SectionExists(std::string_view section) const {
  const auto lines = ReadLines();
  return FindSection(lines, section).header != std::string::npos;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const auto lines = ReadLines();
  return FindKey(lines, FindSection(lines, section), key) != std::string::npos;
}

bool TIniFile::EraseSection(std::string_view section) {
  auto read = LoadLines();
  if (!read) return false;
  std::vector<std::string>& lines = read->lines;
  const SectionRange r = FindSection(lines, section);
  // Nothing to erase counts as success and leaves the file untouched.
  if (r.header == std::string::npos) return true;
  // The range starts at the header itself and takes the blank lines before the next section with
  // it.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.header), lines.begin() + static_cast<std::ptrdiff_t>(r.end));
  return StoreLines(*read);
}

bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  auto read = LoadLines();
  if (!read) return false;
  std::vector<std::string>& lines = read->lines;
  const auto i = FindKey(lines, FindSection(lines, section), key);
  if (i == std::string::npos) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  return StoreLines(*read);
}

// A failed load leaves text_ empty, so reads give their defaults. The error number is kept because
// UpdateFile reports it much later, when errno will hold something else.
TMemIniFile::TMemIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  if (auto read = LoadIniLines(fileName_))
    text_ = std::move(*read);
  else
    readError_ = errno;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  return FindValue(text_.lines, section, key, true).value_or(std::string(def));
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Writing a value that is already there does not set the flag, so UpdateFile can leave the file
  // alone.
  if (WriteValue(text_.lines, section, key, value)) changed_ = true;
}

bool TMemIniFile::UpdateFile() {
  // Tested first, so an unreadable file is reported as a failure only when there is something to
  // save.
  if (!changed_) return true;
  if (readError_ != 0) {
    errno = readError_;
    return false;
  }
  if (!StoreIniLines(fileName_, text_)) return false;
  // Cleared after a successful store only; after a failure the changes stay pending and a later
  // call tries again.
  changed_ = false;
  return true;
}

}  // namespace ravelo
