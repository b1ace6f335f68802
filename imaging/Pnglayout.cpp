/*
 * Frames and checksums PNG chunks for reading and writing, tells which type and depth pairs are
 * legal, and builds grey colour tables.
 */
#include "imaging/Pnglayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

namespace ravelo {

// The running CRC carries from name to data, so the two may lie apart in memory. An empty chunk
// skips the loop: crc32 given a null pointer would return its start value and lose the name's sum.
std::uint32_t ChunkCrc(const std::uint8_t* name, const std::uint8_t* data, std::size_t size) {
  uLong crc = crc32(0, name, 4);
  // zlib takes lengths as uInt: feed very large data in slices.
  while (size > 0) {
    const uInt slice = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, data, slice);
    data += slice, size -= slice;
  }
  return static_cast<std::uint32_t>(crc);
}

void AppendChunk(std::string& out, const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  PutBE32(head, static_cast<std::uint32_t>(size));
  // The name must hold at least four bytes.
  std::memcpy(head + 4, name.data(), 4);
  out.append(reinterpret_cast<const char*>(head), 8);
  out.append(reinterpret_cast<const char*>(data), size);
  std::uint8_t crc[4];
  // Starting at head + 4 covers the name but leaves out the length.
  PutBE32(crc, ChunkCrc(head + 4, data, size));
  out.append(reinterpret_cast<const char*>(crc), 4);
}

bool ValidType(int colorType, int bitDepth) {
  switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 2: case 4: case 6: return bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    default: return false;
  }
}

std::vector<std::uint32_t> GreyPalette(int entries, const std::array<std::uint8_t, 256>& gamma) {
  std::vector<std::uint32_t> table(entries);
  for (int i = 0; i < entries; ++i) {
    // Spreads the indexes over 0..255: with 16 entries, index 5 gives 85. Needs at least two
    // entries, or the divisor is zero.
    const std::uint32_t v = gamma[static_cast<int>(std::lround(i * 255.0 / (entries - 1)))];
    table[i] = v << 16 | v << 8 | v;
  }
  return table;
}

}  // namespace ravelo
