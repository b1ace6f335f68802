#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/Pngchunks.h"

// The PNG file layout the codec's units share: byte order, chunk framing, the colour types,
// row sizes, packed samples and the Adam7 passes. Only the Png units include it.
namespace ravelo {

// The eight bytes every PNG file starts with.
inline constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

inline std::uint32_t BE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24), p[1] = std::uint8_t(v >> 16), p[2] = std::uint8_t(v >> 8), p[3] = std::uint8_t(v);
}

// The PNG CRC-32 of a chunk's name and data.
std::uint32_t ChunkCrc(const std::uint8_t* name, const std::uint8_t* data, std::size_t size);
// Appends a chunk as a file holds it: length, name, data, CRC.
void AppendChunk(std::string& out, const std::string& name, const std::uint8_t* data, std::size_t size);

// Whether the format combines the colour type and bit depth.
bool ValidType(int colorType, int bitDepth);
// A grey colour table of `entries` levels, each through the gamma table.
std::vector<std::uint32_t> GreyPalette(int entries, const std::array<std::uint8_t, 256>& gamma);

// Packed indexes of `bits` bits, the first pixel in the high bits of the first byte.
inline int GetIndex(const std::uint8_t* row, std::int64_t x, int bits) {
  if (bits == 8) return row[x];
  const std::int64_t bit = x * bits;
  return row[bit >> 3] >> (8 - bits - (bit & 7)) & ((1 << bits) - 1);
}
inline void SetIndex(std::uint8_t* row, std::int64_t x, int bits, int index) {
  if (bits == 8) {
    row[x] = std::uint8_t(index);
    return;
  }
  const std::int64_t bit = x * bits;
  const int shift = 8 - bits - int(bit & 7);
  const int mask = ((1 << bits) - 1) << shift;
  row[bit >> 3] = std::uint8_t((row[bit >> 3] & ~mask) | ((index << shift) & mask));
}

struct TPass {
  int rowStart, colStart, rowStep, colStep;
};
inline constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                    {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
inline constexpr TPass kNoPasses = {0, 0, 1, 1};

// Bytes of a file row of `pixels` pixels, and the filter's bytes per complete pixel.
inline std::size_t FileRowBytes(const TChunkIHDR& h, std::int64_t pixels) {
  const std::int64_t d = h.BitDepth;
  switch (h.ColorType) {
    case 2: return static_cast<std::size_t>(pixels * d * 3 / 8);
    case 4: return static_cast<std::size_t>(pixels * d * 2 / 8);
    case 6: return static_cast<std::size_t>(pixels * d * 4 / 8);
    default: return static_cast<std::size_t>((pixels * d + 7) / 8);
  }
}
inline int FilterOffset(const TChunkIHDR& h) {
  switch (h.ColorType) {
    case 2: return 3 * h.BitDepth / 8;
    case 4: return h.BitDepth / 4;
    case 6: return h.BitDepth / 2;
    default: return h.BitDepth == 16 ? 2 : 1;
  }
}

inline std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return pb <= pc ? std::uint8_t(b) : std::uint8_t(c);
}

// Where a file row goes: `count` pixels at columns x0, x0 + dx ... of storage row y (from
// the top).
struct TRowPlace {
  std::int64_t count, x0, dx, y;
};

// Calls row(place) for every file row of the picture in file order, with `fresh` true at
// the start of each pass.
template <typename F>
void ForEachRow(const TChunkIHDR& h, bool interlaced, F row) {
  const int passes = interlaced ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    const TPass pass = interlaced ? kAdam7[p] : kNoPasses;
    const std::int64_t cols = (std::int64_t{h.Width} - pass.colStart + pass.colStep - 1) / pass.colStep;
    const std::int64_t rows = (std::int64_t{h.Height} - pass.rowStart + pass.rowStep - 1) / pass.rowStep;
    if (cols <= 0 || rows <= 0) continue;
    for (std::int64_t r = 0; r < rows; ++r)
      row(TRowPlace{cols, pass.colStart, pass.colStep, pass.rowStart + r * pass.rowStep}, r == 0);
  }
}

}  // namespace ravelo
