/*
 * Reads and writes BMP files. For reading, ReadHeader checks the header and fills a THeader, on
 * which the decoders rely for their offsets and sizes; DecodeBmp then collects the colour table
 * and lets DecodeRows or DecodeRle fill a TBmpImage with the top row first, which BmpToImage turns
 * into a QImage. For writing, PutBmp produces the file's bytes for both EncodeBmp and SaveBmpFile,
 * which differ in what their callback does with the growing buffer. Malformed files and pictures
 * too large for the format throw EInvalidGraphic.
 */
#include "imaging/Bmpfile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "foundation/StopRequest.h"
#include "foundation/ThreadPool.h"

namespace ravelo {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(kInvalidBitmapText); }

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// Little-endian and byte by byte, so p needs no alignment. The top byte is cast first because as
// an int 0x80 << 24 would overflow.
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void PutU16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// One channel of a bit-field pixel: its mask's position and width, scaled to 8 bits by
// repeating its bits (5 bits v become v << 3 | v >> 2).
struct TField {
  int shift = 0;
  int bits = 0;

  // A mask of 0 leaves bits at 0, and Extract then returns 0. The mask 0x03E0 gives shift 5 and 5
  // bits.
  explicit TField(std::uint32_t mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::bit_width(mask >> shift);
  }

  std::uint8_t Extract(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    // A shift by 32 is undefined, so a mask that fills the whole pixel gets its own case.
    const std::uint32_t v = (pixel >> shift) & (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1));
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    std::uint32_t out = 0;
    // Copies of v are laid from the top bit down until the byte is full. With 5 bits and v = 22,
    // pos 3 gives 176 and pos -2 adds 5, together 181; a single bit 1 becomes 255.
    for (int pos = 8 - bits;; pos -= bits) {
      out |= pos >= 0 ? v << pos : v >> -pos;
      if (pos <= 0) break;
    }
    return static_cast<std::uint8_t>(out);
  }
};

// Offsets count from the start of the file and the masks stand in the order red, green, blue.
// Width and height have 64 bits so that their product cannot overflow before it is checked.
struct THeader {
  std::int64_t width = 0;
  std::int64_t height = 0;  // absolute
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t masks[3] = {0, 0, 0};
  std::size_t paletteStart = 0;
  std::size_t paletteEntries = 0;
  int paletteEntrySize = 4;
  std::size_t pixelOffset = 0;
};

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

THeader ReadHeader(const std::uint8_t* b, std::size_t size) {
  // 18 bytes are the file header of 14 and the size field of the header after it, which is all
  // that is read before the next check.
  if (size < 18 || b[0] != 'B' || b[1] != 'M') Invalid();
  THeader h;
  h.pixelOffset = U32(b + 10);
  const std::uint32_t headerSize = U32(b + 14);
  // From here on the whole information header is known to be present, so its fields can be read
  // without further checks. The subtraction cannot wrap, as size is at least 18.
  if (headerSize > size - 14) Invalid();
  std::size_t afterHeader = 14 + headerSize;
  if (headerSize == 12) {
    h.width = U16(b + 18);
    h.height = U16(b + 20);
    h.bitCount = U16(b + 24);
    h.paletteEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    h.width = static_cast<std::int32_t>(U32(b + 18));
    const std::int64_t height = static_cast<std::int32_t>(U32(b + 22));
    h.topDown = height < 0;
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart in 32 bits.
    h.height = height < 0 ? -height : height;
    h.bitCount = U16(b + 28);
    h.compression = U32(b + 30);
    const std::uint32_t colorsUsed = U32(b + 46);
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
      // The masks start at byte 54 either way: inside a header of 52 bytes or more, directly
      // behind one of 40.
      const std::size_t masksAt = headerSize >= 52 ? 54 : afterHeader;
      if (masksAt + 12 > size) Invalid();
      for (int i = 0; i < 3; ++i) h.masks[i] = U32(b + masksAt + 4 * i);
      if (headerSize == 40) afterHeader += h.compression == kAlphaBitFields ? 16 : 12;
    }
    if (h.bitCount <= 8 && colorsUsed != 0) h.paletteEntries = colorsUsed;
  } else {
    Invalid();
  }
  switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid();
  }
  const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  if (!(h.compression == kRgb || (h.compression == kRle8 && h.bitCount == 8) ||
        (h.compression == kRle4 && h.bitCount == 4) || (fields && (h.bitCount == 16 || h.bitCount == 32))))
    Invalid();
  if (h.topDown && (h.compression == kRle8 || h.compression == kRle4)) Invalid();
  if (h.width <= 0 || h.height <= 0 || h.width * h.height > kMaxFilePixels) Invalid();
  if (h.pixelOffset > size) Invalid();
  // Uncompressed rows must all be present.
  const std::int64_t stride = ((h.bitCount * h.width + 31) >> 5) << 2;
  // Run-length data has no length that follows from the size of the picture, so DecodeRle checks
  // its own reads.
  if (h.compression != kRle8 && h.compression != kRle4 && stride * h.height > std::int64_t(size - h.pixelOffset))
    Invalid();
  if (h.bitCount <= 8) {
    // A count of 0 or one beyond the bit depth means the full table, 16 entries at 4 bits. This
    // also keeps the palette within the 256 entries that BmpToImage fills.
    const std::size_t full = std::size_t{1} << h.bitCount;
    if (h.paletteEntries == 0 || h.paletteEntries > full) h.paletteEntries = full;
    h.paletteStart = afterHeader;
    // A colour table cut short by the end of the file keeps the entries present.
    const std::size_t present = afterHeader < size ? (size - afterHeader) / h.paletteEntrySize : 0;
    if (h.paletteEntries > present) h.paletteEntries = present;
  }
  // Without masks in the file, 16-bit pixels hold 5 bits per channel and 32-bit pixels 8, with the
  // remaining high bits ignored.
  if (!fields && h.bitCount == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (!fields && h.bitCount == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  return h;
}

void DecodeRows(const std::uint8_t* b, std::size_t size, const THeader& h, TBmpImage& out) {
  // Rows are padded to 4 bytes, by the same formula that ReadHeader checked: 5 pixels of 24 bits
  // are 120 bits, (120 + 31) >> 5 = 4 words, so 16 bytes.
  const std::int64_t stride = ((h.bitCount * h.width + 31) >> 5) << 2;
  const int w = out.Width;
  const TField red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
  for (int r = 0; r < out.Height; ++r) {
    ThrowIfStopped();
    const std::uint8_t* in = b + h.pixelOffset + stride * r;
    // Files normally store the bottom row first, so with 3 rows r = 0 goes to y = 2.
    const int y = h.topDown ? r : out.Height - 1 - r;
    std::uint8_t* row = out.Pixels.Data() + std::size_t(y) * w * (out.Indexed ? 1 : 3);
    switch (h.bitCount) {
      // The leftmost pixel is in the highest bits: at 1 bit, x = 10 reads bit 5 of byte 1. The
      // 4-bit case takes the high half first likewise.
      case 1:
        for (int x = 0; x < w; ++x) row[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int x = 0; x < w; ++x) row[x] = (x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4;
        break;
      case 8:
        std::memcpy(row, in, w);
        break;
      case 24:
        std::memcpy(row, in, std::size_t(w) * 3);
        break;
      default:
        for (int x = 0; x < w; ++x, row += 3) {
          const std::uint32_t pixel = h.bitCount == 16 ? U16(in + 2 * x) : U32(in + 4 * x);
          row[0] = blue.Extract(pixel);
          row[1] = green.Extract(pixel);
          row[2] = red.Extract(pixel);
        }
    }
  }
}

// Run-length data: pixels the runs skip keep index 0; a stream cut short ends the picture.
void DecodeRle(const std::uint8_t* b, std::size_t size, const THeader& h, TBmpImage& out) {
  const bool rle4 = h.compression == kRle4;
  std::int64_t x = 0, y = 0;  // y counts from the bottom
  // Runs may go past the right edge or the top row; those pixels are dropped here. x and y only
  // grow, so there is no lower limit to check.
  auto put = [&](std::int64_t px, std::uint8_t index) {
    if (px < out.Width && y < out.Height) out.Pixels.Data()[std::size_t(out.Height - 1 - y) * out.Width + px] = index;
  };
  std::size_t p = h.pixelOffset;
  while (p + 1 < size && y < out.Height) {
    const std::uint8_t n = b[p], c = b[p + 1];
    p += 2;
    if (n > 0) {
      // A run repeats one byte n times. With 4 bits its two halves alternate, so n = 5 and c =
      // 0x12 give 1, 2, 1, 2, 1.
      for (int i = 0; i < n; ++i) put(x + i, rle4 ? ((i & 1) ? c & 15 : c >> 4) : c);
      x += n;
    } else if (c == 0) {
      x = 0, ++y;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      // A jump moves right and up by the next two bytes without drawing.
      if (p + 1 >= size) break;
      x += b[p], y += b[p + 1];
      p += 2;
    } else {
      // Here c is at least 3 and counts literal pixels, padded to an even number of bytes: 5
      // pixels of 4 bits take 3 bytes, and p moves on by 4.
      const std::size_t bytes = rle4 ? (c + 1) / 2 : c;
      if (bytes > size - p) break;
      for (int i = 0; i < c; ++i) put(x + i, rle4 ? ((i & 1) ? b[p + i / 2] & 15 : b[p + i / 2] >> 4) : b[p + i]);
      x += c;
      p += (bytes + 1) & ~std::size_t{1};
    }
  }
}

}  // namespace

// The result is 0xRRGGBB from bytes stored blue first. An index beyond a short palette reads as
// black; x and y are not checked.
std::uint32_t TBmpImage::ColorAt(int x, int y) const {
  if (!Indexed) {
    const std::uint8_t* p = Pixels.Data() + (std::size_t(y) * Width + x) * 3;
    return p[2] << 16 | p[1] << 8 | p[0];
  }
  const std::uint8_t index = Pixels.Data()[std::size_t(y) * Width + x];
  return index < Palette.size() ? Palette[index] : 0;
}

TBmpImage DecodeBmp(std::string_view bytes) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const THeader h = ReadHeader(b, bytes.size());
  TBmpImage out;
  out.Width = static_cast<int>(h.width);
  out.Height = static_cast<int>(h.height);
  out.Indexed = h.bitCount <= 8;
  // Entries are stored blue, green, red; the fourth byte of the longer form is ignored.
  for (std::size_t i = 0; i < h.paletteEntries; ++i) {
    const std::uint8_t* e = b + h.paletteStart + i * h.paletteEntrySize;
    out.Palette.push_back(e[2] << 16 | e[1] << 8 | e[0]);
  }
  out.Pixels = TPixelMemory(std::size_t(h.width * h.height) * (out.Indexed ? 1 : 3));
  if (h.compression == kRle8 || h.compression == kRle4)
    DecodeRle(b, bytes.size(), h, out);
  else
    DecodeRows(b, bytes.size(), h, out);
  return out;
}

TBmpImage ReadBmpFile(const std::string& path) {
  return DecodeBmp(ReadPictureFile(path));
}

QImage BmpToImage(const TBmpImage& bmp) {
  QImage image(bmp.Width, bmp.Height, bmp.Indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  if (bmp.Indexed) {
    // All 256 entries start as black, so an index beyond the palette gives the same colour as
    // ColorAt.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (std::size_t i = 0; i < bmp.Palette.size(); ++i) table[i] = 0xFF000000u | bmp.Palette[i];
    image.setColorTable(table);
    for (int y = 0; y < bmp.Height; ++y)
      std::memcpy(image.scanLine(y), bmp.Pixels.Data() + std::size_t(y) * bmp.Width, bmp.Width);
  } else {
    // Rows in bands on the shared pool, written through one pointer taken before they start.
    uchar* bits = image.bits();
    const std::size_t bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
    ForRowBands(bmp.Height, [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + std::size_t(y) * bytesPerLine);
        for (int x = 0; x < bmp.Width; ++x) line[x] = 0xFF000000u | bmp.ColorAt(x, y);
      }
    });
  }
  return image;
}

QImage LoadBmpFile(const std::string& path) { return BmpToImage(ReadBmpFile(path)); }

namespace {

// The file and information headers and the colour table of a bottom-up BMP file.
void PutBmpHeader(std::string& out, std::int64_t w, std::int64_t h, int bitCount, std::int64_t stride,
                  const QList<QRgb>& table) {
  // The pixels start at 54 without a table and at 1078 with 256 colours.
  const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(table.size());
  out += "BM";
  PutU32(out, static_cast<std::uint32_t>(offset + stride * h));
  PutU32(out, 0);
  PutU32(out, offset);
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(w));
  // A positive height tells readers that the bottom row comes first, the order in which PutBmp
  // delivers the rows.
  PutU32(out, static_cast<std::uint32_t>(h));
  PutU16(out, 1);
  PutU16(out, bitCount);
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(stride * h));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(table.size()));
  PutU32(out, 0);
  for (QRgb c : table) PutU32(out, c & 0xFFFFFF);
}

// Hands the bytes of a BMP file of the picture to put, in order: the header, then the rows
// from the bottom up, straight from the picture's rows into out. put may empty out to keep it
// small; it is called once at the end with what is left.
template <class Put>
void PutBmp(const QImage& source, std::string& out, const Put& put) {
  if (source.isNull()) Invalid();
  QImage image;
  int bitCount = 24;
  // Both mono formats become Format_Mono, whose leftmost pixel is the highest bit, as in the file.
  // Other formats without a palette become BGR888, which has the file's byte order and no alpha.
  if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
    image = source.convertToFormat(QImage::Format_Mono);
    bitCount = 1;
  } else if (source.format() == QImage::Format_Indexed8) {
    image = source;
    bitCount = 8;
  } else {
    image = source.convertToFormat(QImage::Format_BGR888);
  }
  if (image.isNull()) throw std::bad_alloc();
  const std::int64_t w = image.width(), h = image.height();
  const std::int64_t stride = ((bitCount * w + 31) >> 5) << 2;
  const QList<QRgb> table = bitCount == 24 ? QList<QRgb>() : image.colorTable();
  const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(table.size());
  // The size fields in the header have 32 bits, so a larger file cannot be described.
  if (offset + stride * h > UINT32_MAX) Invalid();
  // This also drops what an interrupted save may have left in SaveBmpFile's buffer.
  out.clear();
  PutBmpHeader(out, w, h, bitCount, stride, table);
  // Only the bytes with pixels are copied and the padding is written as zeros: 5 pixels of 24 bits
  // are 15 bytes and 1 zero.
  const std::size_t rowBytes = (bitCount * w + 7) / 8;
  for (std::int64_t r = h - 1; r >= 0; --r) {
    out.append(reinterpret_cast<const char*>(image.constScanLine(static_cast<int>(r))), rowBytes);
    out.append(stride - rowBytes, '\0');
    put(false);
  }
  put(true);
}

}  // namespace

std::string EncodeBmp(const QImage& source) {
  std::string out;
  // 1078 is the room for the headers and a table of 256 colours.
  out.reserve(std::size_t(source.bytesPerLine()) * std::max(source.height(), 0) + 1078);
  PutBmp(source, out, [](bool) {});
  return out;
}

void SaveBmpFile(const QImage& image, const std::string& path) {
  // The rows go to the file in pieces through a buffer the thread keeps, so that a capture
  // neither copies the whole file into fresh memory nor makes a system call per row.
  constexpr std::size_t kPiece = 1 << 20;
  thread_local std::string piece;
  TPictureFileWriter file(path);
  PutBmp(image, piece, [&](bool last) {
    // Rows collect until a piece is full, and the last call writes the rest however small. clear
    // keeps the string's memory for the next piece.
    if (!last && piece.size() < kPiece) return;
    ThrowIfStopped();
    file.Write(piece);
    piece.clear();
  });
  // Reached only when no write and no stop request has thrown.
  file.Commit();
}

// For callers that supply the rows themselves: bottom row first, each padded to a multiple of 4
// bytes, since the header is filled in for that layout.
std::string Bmp24Header(std::int64_t width, std::int64_t height) {
  std::string out;
  PutBmpHeader(out, width, height, 24, ((24 * width + 31) >> 5) << 2, {});
  return out;
}

}  // namespace ravelo
