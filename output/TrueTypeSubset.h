#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

// TrueType font programs cut to the glyphs a document uses, for embedding in a PDF.
namespace ravelo {

// The bytes of the font table named by a four-letter tag ("glyf", "head", ...); empty when the
// font has none.
using TTrueTypeTable = std::function<std::string(const char* tag)>;

// A TrueType font program of the tables a PDF reader draws with, whose outlines are only those
// of glyphs, of glyph 0 and of the glyphs they are built of; every glyph keeps its number.
// Empty when the font has no TrueType outlines or its tables are damaged.
std::string SubsetTrueType(const TTrueTypeTable& table, std::set<std::uint16_t> glyphs);

}  // namespace ravelo
