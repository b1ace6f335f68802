/*
 * Assembles PNG files byte by byte, takes saved ones apart again and makes repeatable
 * pseudo-random pictures. BE32 and Chunk are the base on which Ihdr and the constants rest, and
 * Deflate supplies the compressed data. The constants are built at program start from top to
 * bottom, each from those above it, so their order matters and globals of other files must not
 * depend on them.
 */
#include "tests/imaging/PngFixtures.h"

#include <zlib.h>

#include "imaging/Pngcodec.h"

namespace ravelo::test {

// The braced list of chars keeps zero bytes: 3780 becomes 00 00 0E C4.
std::string BE32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Chunk(const std::string& name, const std::string& data) {
  // The CRC covers name and data but not the length. The name must have exactly four bytes.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return BE32(static_cast<std::uint32_t>(data.size())) + name + data + BE32(static_cast<std::uint32_t>(crc));
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

std::string Ihdr(std::uint32_t w, std::uint32_t h, int bitDepth, int colorType, int interlace, int compression) {
  // The file order differs from the parameter order: depth, colour type, compression, filter
  // method 0, interlace.
  return Chunk("IHDR", BE32(w) + BE32(h) + std::string{char(bitDepth), char(colorType), char(compression), 0, char(interlace)});
}

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  // size goes in as the room available, the worst case from compressBound, and comes back as the
  // bytes used, to which the string is then cut.
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// The explicit length 7 is needed because the literals contain zero bytes: one filter byte and two
// pixels of three.
const std::string kRgbRows = std::string("\0\xFF\0\0\0\xFF\0", 7) + std::string("\0\0\0\xFF\xFF\xFF\xFF", 7);
const std::string kSmallIdat = Chunk("IDAT", Deflate(kRgbRows));
const std::string kIend = Chunk("IEND", "");
const std::string kSmallPng = kSignature + Ihdr(2, 2, 8, 2) + kSmallIdat + kIend;

std::vector<std::pair<std::string, std::string>> ChunksOf(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  // Starts after the 8-byte signature; 12 bytes are the smallest chunk, made of length, name and
  // CRC with no data. The CRC is not checked.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // Without the casts a signed char from 0x80 up would spread its sign over the higher bytes.
    const std::uint32_t length = std::uint8_t(png[at]) << 24 | std::uint8_t(png[at + 1]) << 16 |
                                 std::uint8_t(png[at + 2]) << 8 | std::uint8_t(png[at + 3]);
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

std::string Saved(TPngPicture& picture) {
  std::string out;
  picture.SaveToStream(out);
  return out;
}

int Channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// The index counts samples, not pixels. Small samples lie from the high bits down: at depth 2,
// sample 5 starts at bit 10, so byte 1 is shifted right by 4 and masked with 3.
int Sample(const std::string& row, int i, int bitDepth) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(row.data());
  if (bitDepth == 16) return b[2 * i] << 8 | b[2 * i + 1];
  if (bitDepth == 8) return b[i];
  const int bit = i * bitDepth;
  return b[bit / 8] >> (8 - bitDepth - bit % 8) & ((1 << bitDepth) - 1);
}

// Width and height must be at least 1, since 8-bit RGB reads the first pixel of row 0.
TRawPng MakeFixture(TKind kind, int width, int height, int interlace) {
  TRawPng raw;
  raw.width = width, raw.height = height, raw.colorType = kind.colorType, raw.bitDepth = kind.bitDepth;
  raw.interlace = interlace;
  // Seeded from the kind alone, so a failure can be repeated. Rows and palette draw from one
  // sequence, and changing the order of the draws changes the bytes that follow.
  std::uint32_t seed = 12345u + kind.colorType * 31 + kind.bitDepth;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
  // Rounded up to whole bytes: 3 samples of 4 bits are 12 bits and take 2 bytes.
  const std::size_t rowBytes = (std::size_t(width) * kind.bitDepth * Channels(kind.colorType) + 7) / 8;
  for (int y = 0; y < height; ++y) {
    std::string row(rowBytes, '\0');
    for (char& c : row) c = char(next());
    raw.rows.push_back(row);
  }
  if (kind.colorType == 3) {
    for (int i = 0; i < (1 << kind.bitDepth); ++i) raw.palette += {char(next()), char(next()), char(next())};
    if (kind.bitDepth == 8)
      for (int i = 0; i < 200; ++i) raw.trns += char(i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255);
  }
  // tRNS holds 16-bit values even for 8-bit pictures, hence the zero before each sample.
  if (kind.colorType == 2 && kind.bitDepth == 8) raw.trns = {0, raw.rows[0][0], 0, raw.rows[0][1], 0, raw.rows[0][2]};
  return raw;
}

std::string KindName(TKind kind, int interlace, int width) {
  return "type " + std::to_string(kind.colorType) + " depth " + std::to_string(kind.bitDepth) + " interlace " +
         std::to_string(interlace) + " width " + std::to_string(width);
}

}  // namespace ravelo::test
