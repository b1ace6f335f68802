#pragma once

#include <string>
#include <vector>

// libpng as the independent reference of the PNG tests and benchmarks.
namespace ravelo::test {

// A PNG picture as libpng sees it: the header and the rows in file sample layout (packed
// samples, 16-bit samples big-endian), top row first and de-interlaced.
struct TRawPng {
  int width = 0;
  int height = 0;
  int colorType = 0;
  int bitDepth = 0;
  int interlace = 0;
  std::vector<std::string> rows;
  std::string palette;  // red, green, blue triples
  std::string trns;     // as stored
};

// The picture written by libpng with the filters (PNG_ALL_FILTERS by default) and level;
// empty on a libpng error.
std::string LibpngWrite(const TRawPng& png, int filters = -1, int level = 6);
// The file read by libpng without transformations; an empty picture on a libpng error.
TRawPng LibpngRead(const std::string& bytes);

}  // namespace ravelo::test
