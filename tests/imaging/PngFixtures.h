#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/imaging/Libpngreference.h"

namespace ravelo {
class TPngPicture;
}

// PNG files for the codec's tests: built by hand chunk by chunk, or written by libpng from
// pseudo-random samples of every colour type and depth.
namespace ravelo::test {

// ---- Building files by hand -----------------------------------------------------------

// The four bytes of v, the most significant first.
std::string BE32(std::uint32_t v);
// A chunk as a file holds it: length, name, data and CRC.
std::string Chunk(const std::string& name, const std::string& data);
extern const std::string kSignature;
std::string Ihdr(std::uint32_t w, std::uint32_t h, int bitDepth, int colorType, int interlace = 0, int compression = 0);
// One zlib stream of the bytes.
std::string Deflate(const std::string& raw);

// A 2 x 2 RGB picture with filter 0 rows: red, green / blue, white.
extern const std::string kRgbRows;
extern const std::string kSmallIdat;
extern const std::string kIend;
extern const std::string kSmallPng;

// The chunks of a PNG file: name and data.
std::vector<std::pair<std::string, std::string>> ChunksOf(const std::string& png);
// The file the picture writes.
std::string Saved(TPngPicture& picture);

// ---- Fixtures written by libpng -------------------------------------------------------

struct TKind {
  int colorType, bitDepth;
};
inline constexpr TKind kEveryKind[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                        {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

// Samples of a pixel in the colour type.
int Channels(int colorType);
// Sample i of a file row (16-bit samples whole).
int Sample(const std::string& row, int i, int bitDepth);

// A picture of pseudo-random samples; palette pictures get a full palette and, at 8 bits,
// a tRNS chunk of varied alpha; 8-bit RGB marks its first pixel's colour transparent.
TRawPng MakeFixture(TKind kind, int width, int height, int interlace);
// The fixture's name in failure messages.
std::string KindName(TKind kind, int interlace, int width);

}  // namespace ravelo::test
