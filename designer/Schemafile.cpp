/*
 * Converts schema files between bytes and named sections of lines, and supplies the number readers
 * the annotation objects use. Reading decodes the text and then splits it at the bracketed
 * headers; writing builds the text and encodes it last. Failed conversions are reported by
 * throwing EConvertError with a translated message.
 */
#include "designer/Schemafile.h"

#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"

namespace ravelo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A file saved by an editor as UTF-8, with or without the mark, reads as UTF-8.
std::string DecodeSchemaText(std::string_view bytes) { return DecodeTextFile(bytes); }

// Encoding and decoding again shows whether Windows-1252 can hold the text. "è" survives and is
// written as one byte; a Greek letter does not, so the whole text is written as UTF-8 behind the
// mark.
std::string EncodeSchemaText(const std::string& text) {
  std::string encoded = EncodeWindows1252(text);
  if (DecodeWindows1252(encoded) == text) return encoded;
  return std::string(kByteOrderMark) + text;
}

}  // namespace

int StrToIntStrict(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value))
    throw EConvertError(
        TranslateFormat("Messages.NumeroNonValido", "'{0}' is not a valid integer value", {std::string(text)}));
  return value;
}

// Both limits are allowed values.
int StrToIntInRange(std::string_view text, int low, int high) {
  const int value = StrToIntStrict(text);
  if (value < low || value > high)
    throw EConvertError(TranslateFormat("Messages.NumeroFuoriIntervallo", "'{0}' is not within {1} and {2}",
                                        {std::string(text), std::to_string(low), std::to_string(high)}));
  return value;
}

// The fallback covers only text that is not an integer, and is not checked against the range. With
// fallback 0 and range 0 to 1000, "abc" gives 0 but "1001" throws.
int StrToIntDefInRange(std::string_view text, int fallback, int low, int high) {
  int value = 0;
  return TryStrToInt(text, value) ? StrToIntInRange(text, low, high) : fallback;
}

std::string SectionFailure(const std::string& section, const std::string& reason) {
  return "[" + section + "] " + reason;
}

std::string UnreadSectionsMessage(const std::string& path, const std::vector<std::string>& failures) {
  std::string text = TranslateFormat("Messages.SezioniNonLette",
                                     "Alcune sezioni di {0} non sono state lette; restano nel file come sono:", {path});
  for (const std::string& failure : failures) text += "\n" + failure;
  return text;
}

// Lines before the first header are dropped, while blank lines inside a section are kept. Both
// CRLF and LF endings are accepted, and the last line needs no ending.
std::vector<TSchemaSection> ParseSchemaSections(std::string_view bytes) {
  const std::string text = DecodeSchemaText(bytes);
  std::vector<TSchemaSection> sections;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::size_t end = nl;
    if (end > pos && text[end - 1] == '\r') --end;
    const std::string_view line(text.data() + pos, end - pos);
    // For "[Abc]", five characters long, the name is the three from index 1. The size check gives
    // a lone "[" an empty name instead of letting the length wrap below zero.
    if (!line.empty() && line.front() == '[')
      sections.push_back({std::string(line.substr(1, line.size() >= 2 ? line.size() - 2 : 0)), {}});
    else if (!sections.empty())
      sections.back().Lines.Add(std::string(line));
    pos = nl + 1;
  }
  return sections;
}

// Without a general section the current scale stays. With several, the last one wins, and an
// unreadable value or one outside 1 to 100, such as 150, gives kDefaultScala.
int SchemaScala(const std::vector<TSchemaSection>& sections, int current) {
  for (const TSchemaSection& section : sections) {
    if (section.Name != kGeneralSection) continue;
    const int scala = StrToIntDef(section.Lines.Value("Scala"), kDefaultScala);
    current = scala >= 1 && scala <= 100 ? scala : kDefaultScala;
  }
  return current;
}

// The general section is written from scala, ahead of the others. The list is not filtered, so the
// caller must leave out a general section of its own: it would be written second, and SchemaScala
// takes the last. The pointers must not be null.
std::string SchemaFileBytes(int scala, const std::vector<const TSchemaSection*>& sections) {
  std::string text = "[" + std::string(kGeneralSection) + "]\r\nScala=" + std::to_string(scala) + "\r\n";
  for (const TSchemaSection* section : sections) {
    ((text += "[") += section->Name) += "]\r\n";
    for (int i = 0; i < section->Lines.Count(); ++i) (text += section->Lines[i]) += "\r\n";
  }
  return EncodeSchemaText(text);
}

}  // namespace ravelo
