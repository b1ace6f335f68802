#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/StringList.h"

// Schema files: one layer of annotation objects as an INI-like text. The section
// "[*Generale*]" holds the designer's scale "Scala" in tenths; every other section is one
// object, named by its header, whose "KindOf" key chooses its class. Files are Windows-1252
// with CR LF line ends, or UTF-8 behind a byte-order mark when their text needs it.
namespace ravelo {

inline constexpr std::string_view kGeneralSection = "*Generale*";
inline constexpr int kDefaultScala = 10;

// The designers keep positions within -kMaxObjectCoordinate..kMaxObjectCoordinate and sizes
// within 0..kMaxObjectCoordinate; files holding others are refused.
inline constexpr int kMaxObjectCoordinate = 32767;

// A stored value that should be an integer and is not, or lies beyond what the designers write.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Decimal with an optional sign (or "$"/"0x" hexadecimal); EConvertError
// "'<text>' is not a valid integer value" otherwise.
int StrToIntStrict(std::string_view text);
// A number of a schema, report template or component file that the designers keep within
// low..high, read before any arithmetic uses it: StrToIntStrict, and EConvertError "'<text>'
// is not within <low> and <high>" for a number outside the range, which refuses its section.
int StrToIntInRange(std::string_view text, int low, int high);
// The same for a key read leniently: text that is no number reads as fallback.
int StrToIntDefInRange(std::string_view text, int fallback, int low, int high);

// A section that failed as the readers name it: "[<section>] <reason>".
std::string SectionFailure(const std::string& section, const std::string& reason);
// The message that tells which sections of the file at path were not read and why, one
// failure a line.
std::string UnreadSectionsMessage(const std::string& path, const std::vector<std::string>& failures);

struct TSchemaSection {
  std::string Name;
  TStringList Lines;
};

// The sections of a file's bytes: a line starting with "[" opens one, named by the line
// without its first and last character; lines before the first header belong to none.
std::vector<TSchemaSection> ParseSchemaSections(std::string_view bytes);

// The scale of a file's sections: Scala of "*Generale*", kDefaultScala when it is missing,
// not a number or outside 1 to 100; current when there is no such section.
int SchemaScala(const std::vector<TSchemaSection>& sections, int current);

// The bytes of a file: "[*Generale*]", "Scala=<scala>", then each section's header and lines,
// every line ended by CR LF.
std::string SchemaFileBytes(int scala, const std::vector<const TSchemaSection*>& sections);

}  // namespace ravelo
