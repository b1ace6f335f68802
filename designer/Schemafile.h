#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"

// Schema files: one layer of annotation objects as an INI-like text. The section
// "[*Generale*]" holds the designer's scale "Scala" in tenths; every other section is one
// object, named by its header, whose "KindOf" key chooses its class. Files are Windows-1252
// with CR LF line ends, or UTF-8 behind a byte-order mark when their text needs it.
namespace ravelo {

inline constexpr std::string_view kGeneralSection = "*Generale*";
inline constexpr int kDefaultScala = 10;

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
