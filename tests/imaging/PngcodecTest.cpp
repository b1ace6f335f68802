#include "imaging/Pngcodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QPainter>
#include <png.h>
#include <zlib.h>

#include "foundation/Zlib.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pngwriter.h"
#include "tests/imaging/Libpngreference.h"
#include "tests/imaging/Reference.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::TRawPng;

// ---- Building files by hand -----------------------------------------------------------

std::string BE32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string Chunk(const std::string& name, const std::string& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return BE32(static_cast<std::uint32_t>(data.size())) + name + data + BE32(static_cast<std::uint32_t>(crc));
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

std::string Ihdr(std::uint32_t w, std::uint32_t h, int bitDepth, int colorType, int interlace = 0, int compression = 0) {
  return Chunk("IHDR", BE32(w) + BE32(h) + std::string{char(bitDepth), char(colorType), char(compression), 0, char(interlace)});
}

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// A 2 x 2 RGB picture with filter 0 rows: red, green / blue, white.
const std::string kRgbRows = std::string("\0\xFF\0\0\0\xFF\0", 7) + std::string("\0\0\0\xFF\xFF\xFF\xFF", 7);
const std::string kSmallIdat = Chunk("IDAT", Deflate(kRgbRows));
const std::string kIend = Chunk("IEND", "");
const std::string kSmallPng = kSignature + Ihdr(2, 2, 8, 2) + kSmallIdat + kIend;

// The chunks of a PNG file: name and data.
std::vector<std::pair<std::string, std::string>> ChunksOf(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  for (std::size_t at = 8; at + 12 <= png.size();) {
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

// ---- Fixtures written by libpng -------------------------------------------------------

struct TKind {
  int colorType, bitDepth;
};
const TKind kEveryKind[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                            {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

int Channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

// Sample i of a file row (16-bit samples whole).
int Sample(const std::string& row, int i, int bitDepth) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(row.data());
  if (bitDepth == 16) return b[2 * i] << 8 | b[2 * i + 1];
  if (bitDepth == 8) return b[i];
  const int bit = i * bitDepth;
  return b[bit / 8] >> (8 - bitDepth - bit % 8) & ((1 << bitDepth) - 1);
}

// A picture of pseudo-random samples; palette pictures get a full palette and, at 8 bits,
// a tRNS chunk of varied alpha; 8-bit RGB marks its first pixel's colour transparent.
TRawPng MakeFixture(TKind kind, int width, int height, int interlace) {
  TRawPng raw;
  raw.width = width, raw.height = height, raw.colorType = kind.colorType, raw.bitDepth = kind.bitDepth;
  raw.interlace = interlace;
  std::uint32_t seed = 12345u + kind.colorType * 31 + kind.bitDepth;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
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
  if (kind.colorType == 2 && kind.bitDepth == 8) raw.trns = {0, raw.rows[0][0], 0, raw.rows[0][1], 0, raw.rows[0][2]};
  return raw;
}

// What a pixel of the fixture must show, as ARGB.
QRgb Expected(const TRawPng& raw, int x, int y) {
  const std::string& row = raw.rows[y];
  const int d = raw.bitDepth;
  auto high = [&](int i) { return d == 16 ? Sample(row, i, d) >> 8 : Sample(row, i, d); };
  switch (raw.colorType) {
    case 0: {
      const int level = d == 16 ? high(x) : Sample(row, x, d) * 255 / ((1 << d) - 1);
      return qRgb(level, level, level);
    }
    case 2: {
      const QRgb c = qRgb(high(3 * x), high(3 * x + 1), high(3 * x + 2));
      const bool transparent = !raw.trns.empty() && qRed(c) == std::uint8_t(raw.trns[1]) &&
                               qGreen(c) == std::uint8_t(raw.trns[3]) && qBlue(c) == std::uint8_t(raw.trns[5]);
      return raw.trns.empty() ? c : transparent ? (c & 0xFFFFFF) : (c | 0xFF000000u);
    }
    case 3: {
      const int i = Sample(row, x, d);
      const int alpha = std::size_t(i) < raw.trns.size() ? std::uint8_t(raw.trns[i]) : 255;
      return qRgba(std::uint8_t(raw.palette[3 * i]), std::uint8_t(raw.palette[3 * i + 1]),
                   std::uint8_t(raw.palette[3 * i + 2]), alpha);
    }
    case 4: return qRgba(high(2 * x), high(2 * x), high(2 * x), high(2 * x + 1));
    default: return qRgba(high(4 * x), high(4 * x + 1), high(4 * x + 2), high(4 * x + 3));
  }
}

std::string KindName(TKind kind, int interlace, int width) {
  return "type " + std::to_string(kind.colorType) + " depth " + std::to_string(kind.bitDepth) + " interlace " +
         std::to_string(interlace) + " width " + std::to_string(width);
}

// ---- Reading --------------------------------------------------------------------------

TEST(PngReading, EveryColourTypeDepthAndInterlaceAsLibpngWroteIt) {
  for (const TKind kind : kEveryKind)
    for (int interlace : {0, 1})
      for (auto [w, h] : {std::pair{13, 11}, std::pair{1, 1}, std::pair{70, 3}}) {
        const TRawPng raw = MakeFixture(kind, w, h, interlace);
        const std::string name = KindName(kind, interlace, w);
        TPngPicture picture;
        picture.LoadFromMemory(test::LibpngWrite(raw));
        ASSERT_EQ(picture.Width(), w) << name;
        EXPECT_EQ(picture.Interlacing, interlace) << name;
        const QImage image = picture.ToImage();
        const bool opaque = image.format() == QImage::Format_RGB32;
        const TChunkIHDR& header = picture.Header();
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const QRgb want = Expected(raw, x, y);
            const QRgb got = image.pixel(x, y);
            ASSERT_EQ(opaque ? got | 0xFF000000u : got, opaque ? want | 0xFF000000u : want)
                << name << " at " << x << "," << y;
            if (kind.bitDepth != 16) continue;
            // The low bytes are kept apart, in storage order.
            const int channels = Channels(kind.colorType);
            const std::uint8_t* low = header.LowBytes.Data() + std::size_t(y) * header.RowStride;
            const bool grey = kind.colorType == 0 || kind.colorType == 4;
            // The grey sample, or the blue one (the third) of a colour pixel.
            const int lowWanted = Sample(raw.rows[y], channels * x + (grey ? 0 : 2), 16) & 0xFF;
            ASSERT_EQ(grey ? low[x] : low[3 * x], lowWanted) << name;
          }
      }
}

TEST(PngReading, ColourRowsAreStoredTopDownWithTheAlphaPlane) {
  const TRawPng raw = MakeFixture({6, 8}, 4, 3, 0);
  TPngPicture picture;
  picture.LoadFromMemory(test::LibpngWrite(raw));
  const TChunkIHDR& h = picture.Header();
  EXPECT_EQ(picture.Scanline(0), h.PixelData.Data());
  EXPECT_EQ(picture.Scanline(2), h.PixelData.Data() + 2 * h.RowStride);
  // Row 2 from the top, pixel 1: blue, green, red and its alpha.
  const std::uint8_t* p = picture.Scanline(2) + 3;
  EXPECT_EQ(p[0], std::uint8_t(raw.rows[2][6]));
  EXPECT_EQ(p[2], std::uint8_t(raw.rows[2][4]));
  EXPECT_EQ(picture.AlphaScanline(2)[1], std::uint8_t(raw.rows[2][7]));
  EXPECT_EQ(picture.TransparencyMode(), ptmPartial);
}

const std::string kCrcText =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
const std::string kIhdrText =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might "
    "be corrupted";
const std::string kPaletteText = "The \"Portable Network Graphics\" image contains an invalid palette.";
const std::string kMissingPartsText =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";

TEST(PngReading, ErrorsCarryTheirTextsAndLeaveThePictureAsItWas) {
  const std::string zlibGarbage = Chunk("IDAT", "\x78\x9c\xff\xff\xff\xff");
  std::string flipped = kSmallPng;
  flipped[kSignature.size() + 8 + 3] ^= 0x10;  // a bit of the header's data
  std::string badIdatCrc = kSmallPng;
  badIdatCrc[kSignature.size() + 25 + 12] ^= 0x01;  // a bit of the IDAT data
  const std::string split = Deflate(kRgbRows);
  struct Case {
    const char* what;
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"no signature", "GIF89a" + kSmallPng.substr(6),
       "The file being read is not a valid \"Portable Network Graphics\" image because it contains an invalid header. "
       "This file may be corrupted, try obtaining it again."},
      {"first chunk not IHDR", kSignature + kSmallIdat + Ihdr(2, 2, 8, 2) + kIend,
       "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
       "first)"},
      {"no image data", kSignature + Ihdr(2, 2, 8, 2) + kIend,
       "This \"Portable Network Graphics\" image contains no data."},
      {"ends where a chunk length is expected", kSignature + Ihdr(2, 2, 8, 2) + kSmallIdat,
       "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the "
       "file."},
      {"flipped header bit", flipped,
       kCrcText},
      {"flipped image data bit", badIdatCrc,
       kCrcText},
      {"chunk longer than the file", kSignature + Ihdr(2, 2, 8, 2) + kSmallIdat.substr(0, 20),
       kCrcText},
      {"short header", kSignature + Chunk("IHDR", std::string(12, '\x01')) + kSmallIdat + kIend,
       kIhdrText},
      {"zero width", kSignature + Ihdr(0, 2, 8, 2) + kSmallIdat + kIend,
       kIhdrText},
      {"RGB at 4 bits", kSignature + Ihdr(2, 2, 4, 2) + kSmallIdat + kIend,
       kIhdrText},
      {"second header", kSignature + Ihdr(2, 2, 8, 2) + Ihdr(2, 2, 8, 2) + kSmallIdat + kIend,
       kIhdrText},
      {"width 65536", kSignature + Ihdr(65536, 1, 8, 2) + kSmallIdat + kIend,
       "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
       "maximum size, which is 65535 pixels length."},
      {"beyond the pixel budget", kSignature + Ihdr(65535, 65535, 8, 2) + kSmallIdat + kIend,
       "Some operation could not be performed because the system is out of resources. Close some windows and try "
       "again."},
      {"compression method 1", kSignature + Ihdr(2, 2, 8, 2, 0, 1) + kSmallIdat + kIend,
       "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
       "decoded."},
      {"interlace method 2", kSignature + Ihdr(2, 2, 8, 2, 2) + kSmallIdat + kIend,
       "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded."},
      {"PLTE of 770 bytes", kSignature + Ihdr(2, 2, 8, 3) + Chunk("PLTE", std::string(770, '\0')) + kSmallIdat + kIend,
       kPaletteText},
      {"PLTE of 257 entries", kSignature + Ihdr(2, 2, 8, 3) + Chunk("PLTE", std::string(771, '\0')) + kSmallIdat + kIend,
       kPaletteText},
      {"tRNS of 257 bytes", kSignature + Ihdr(2, 2, 8, 3) + Chunk("tRNS", std::string(257, '\0')) + kSmallIdat + kIend,
       kPaletteText},
      {"unknown critical chunk", kSignature + Ihdr(2, 2, 8, 2) + Chunk("ABCD", "x") + kSmallIdat + kIend,
       "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded."},
      {"another chunk between the IDATs",
       kSignature + Ihdr(2, 2, 8, 2) + Chunk("IDAT", split.substr(0, 5)) + Chunk("tEXt", "a\0b") +
           Chunk("IDAT", split.substr(5)) + kIend,
       kMissingPartsText},
      {"stream shorter than the picture", kSignature + Ihdr(2, 3, 8, 2) + kSmallIdat + kIend,
       kMissingPartsText},
      {"damaged compressed data", kSignature + Ihdr(2, 2, 8, 2) + zlibGarbage + kIend,
       "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error "
       "(-3)"},
  };
  for (const Case& c : cases) {
    TPngPicture picture;
    picture.LoadFromMemory(kSmallPng);
    try {
      picture.LoadFromMemory(c.file);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EPngError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.what;
    }
    EXPECT_EQ(picture.Width(), 2) << c.what;
    EXPECT_EQ(picture.GetPixels(0, 0), 0x0000FFu) << c.what;
  }
}

TEST(PngReading, OperationErrorsCarryTheirTexts) {
  auto blank = TPngPicture::CreateBlank(3, 4, 10, 5);
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { TPngPicture().Header(); }, "This operation is not valid because the current image contains no valid header."},
      {[&] { blank->Resize(0, 4); }, "The new size provided for image resizing is invalid."},
      {[] { TPngPicture::CreateBlank(1, 8, 10, 5); },
       "The \"Portable Network Graphics\" could not be created because invalid image type parameters have been "
       "provided."},
      {[&] { blank->Chunks().FindByClass<TChunkPLTE>()->GetPaletteItem(16); }, "There is no such palette entry."},
      {[&] { blank->Chunks().AddChunk<TChunkIDAT>(); },
       "The program tried to add an existing critical chunk to the current image which is not allowed."},
      {[&] {
         blank->Chunks().AddChunk<TChunkgAMA>();
         blank->Chunks().AddChunk<TChunkgAMA>();
       },
       "The program tried to add an existing critical chunk to the current image which is not allowed."},
      {[&] { blank->Header().Assign(*blank->Chunks().FindByClass<TChunkPLTE>()); },
       "The chunks must be compatible to be assigned."},
      {[] { TPngPicture().Chunks().AddChunk<TChunktEXt>(); },
       "It's not allowed to add a new chunk because the current image is invalid."},
  };
  for (const auto& [operation, text] : cases) {
    try {
      operation();
      ADD_FAILURE() << text << ": no error";
    } catch (const EPngError& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
  EXPECT_EQ(ZlibResultText(-6), "incompatible version (-6)");
  EXPECT_EQ(ZlibResultText(0), "(0)");
  EXPECT_EQ(ZlibResultText(2), "need dictionary (2)");
}

TEST(PngReading, SizeLimitsAndSplitImageData) {
  // 65535 is accepted; image data split over several IDAT chunks is one stream.
  const std::string row = std::string(1, '\0') + std::string(65535, '\x40');
  const std::string data = Deflate(row);
  TPngPicture wide;
  wide.LoadFromMemory(kSignature + Ihdr(65535, 1, 8, 0) + Chunk("IDAT", data.substr(0, 3)) +
                      Chunk("IDAT", data.substr(3, 4)) + Chunk("IDAT", data.substr(7)) + kIend);
  EXPECT_EQ(wide.Width(), 65535);
  EXPECT_EQ(wide.GetPixels(65534, 0), 0x404040u);
}

TEST(PngReading, ChunksAreKeptAndWrittenBack) {
  const std::string bigText = Deflate(std::string(9 << 20, 'a'));
  const std::string file = kSignature + Ihdr(2, 2, 8, 2) + Chunk("gAMA", BE32(45455)) + Chunk("cHRM", std::string(32, '\1')) +
                           Chunk("pHYs", BE32(3780) + BE32(3781) + "\x01") +
                           Chunk("tIME", std::string("\x07\xE5\x0C\x1F\x17\x3B\x3A", 7)) + Chunk("prIv", "keep me") +
                           Chunk("tEXt", std::string("Title\0Ravelo", 12)) + Chunk("tEXt", "NoSeparator") +
                           Chunk("zTXt", std::string("Comment\0\0", 9) + Deflate("packed text")) +
                           Chunk("zTXt", std::string("Bomb\0\0", 6) + bigText) + kSmallIdat + kIend;
  TPngPicture picture;
  picture.LoadFromMemory(file);
  const auto* time = picture.Chunks().FindByClass<TChunktIME>();
  ASSERT_TRUE(time);
  EXPECT_EQ(time->Year, 2021);
  EXPECT_EQ(time->Second, 58);
  EXPECT_EQ(picture.Chunks().FindByClass<TChunkpHYs>()->PPUnitY, 3781u);

  std::vector<std::pair<std::string, std::string>> texts;
  for (int i = 0; i < picture.Chunks().Count(); ++i)
    if (auto* text = dynamic_cast<TChunktEXt*>(picture.Chunks().Item(i))) texts.emplace_back(text->Keyword, text->Text);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Title", "Ravelo"}, {"NoSeparator", ""}, {"Comment", "packed text"}, {"Bomb", ""}};
  EXPECT_EQ(texts, expected);

  std::vector<std::string> names;
  std::string unknown;
  const std::string saved = Saved(picture);
  for (const auto& [name, data] : ChunksOf(saved)) {
    names.push_back(name);
    if (name == "prIv") unknown = data;
  }
  const std::vector<std::string> order = {"IHDR", "gAMA", "pHYs", "tIME", "prIv", "tEXt", "tEXt",
                                          "zTXt", "zTXt", "IDAT", "IEND"};
  EXPECT_EQ(names, order);
  EXPECT_EQ(unknown, "keep me");
  const TRawPng back = test::LibpngRead(saved);
  EXPECT_EQ(back.rows[1].substr(0, 3), std::string("\0\0\xFF", 3));
}

TEST(PngReading, GammaChangesDisplayedSamples) {
  for (auto [gamma, shown] : {std::pair{100000u, 186}, std::pair{45455u, 128}, std::pair{0u, 128}}) {
    const std::string rows = std::string("\0\x80", 2);
    TPngPicture picture;
    picture.LoadFromMemory(kSignature + Ihdr(1, 1, 8, 0) + Chunk("gAMA", BE32(gamma)) + Chunk("IDAT", Deflate(rows)) +
                           kIend);
    EXPECT_EQ(picture.GammaLut[128], shown) << gamma;
    EXPECT_EQ(picture.GetPixels(0, 0) & 0xFF, std::uint32_t(shown)) << gamma;
    EXPECT_EQ(test::LibpngRead(Saved(picture)).rows[0][0], '\x80') << gamma;
  }
}

// ---- Writing --------------------------------------------------------------------------

// Rows with the unused bits after the last sample cleared: their value is not defined.
std::vector<std::string> WithoutPadding(std::vector<std::string> rows, int width, int bitDepth) {
  const int used = width * bitDepth % 8;
  if (used != 0)
    for (std::string& row : rows) row.back() = char(row.back() & (0xFF << (8 - used)));
  return rows;
}

// The rows libpng must read back from our copy of a fixture: 16-bit low bytes are 0, 2-bit
// samples become 4-bit (grey levels 5 v, palette indexes unchanged).
std::vector<std::string> ExpectedWrittenRows(const TRawPng& raw) {
  std::vector<std::string> rows;
  for (const std::string& row : raw.rows) {
    std::string out = row;
    if (raw.bitDepth == 16)
      for (std::size_t i = 1; i < out.size(); i += 2) out[i] = 0;
    if (raw.bitDepth == 2) {
      out.assign((raw.width + 1) / 2, '\0');
      for (int x = 0; x < raw.width; ++x) {
        const int v = Sample(row, x, 2) * (raw.colorType == 0 ? 5 : 1);
        out[x / 2] = char(out[x / 2] | (x % 2 ? v : v << 4));
      }
    }
    rows.push_back(out);
  }
  return WithoutPadding(rows, raw.width, raw.bitDepth == 2 ? 4 : raw.bitDepth * Channels(raw.colorType));
}

// Every kind small, and large enough that its image data is compressed in several blocks
// side by side (random samples: blocks that do not compress).
TEST(PngWriting, EveryColourTypeReadsBackInLibpngAndPngcheck) {
  test::TempDir dir;
  std::string files;
  for (const TKind kind : kEveryKind)
    for (int interlace : {0, 1})
      for (const int width : {13, 613}) {
        const int bitsPerRow = width * kind.bitDepth * Channels(kind.colorType);
        const int height = width == 13 ? 11 : static_cast<int>(5 * kDeflateBlockSize * 8 / 2 / bitsPerRow);
        const TRawPng raw = MakeFixture(kind, width, height, interlace);
        const std::string name = KindName(kind, interlace, width);
        TPngPicture picture;
        picture.LoadFromMemory(test::LibpngWrite(raw));
        picture.WriteFilters = 0x1F;
        const std::string saved = Saved(picture);
        const TRawPng back = test::LibpngRead(saved);
        EXPECT_EQ(back.colorType, kind.colorType) << name;
        EXPECT_EQ(back.bitDepth, kind.bitDepth == 2 ? 4 : kind.bitDepth) << name;
        EXPECT_EQ(back.interlace, interlace) << name;
        EXPECT_TRUE(WithoutPadding(back.rows, width, back.bitDepth * Channels(kind.colorType)) ==
                    ExpectedWrittenRows(raw))
            << name;
        EXPECT_EQ(back.palette, raw.palette) << name;
        EXPECT_EQ(back.trns, kind.colorType == 3 ? raw.trns : "") << name;
        const std::string file = name + ".png";
        dir.Write(file, saved);
        files += " '" + dir.Path() + file + "'";
      }
  const std::string report = test::RunCapture("pngcheck -q" + files + " 2>&1; echo status $?", false);
  EXPECT_EQ(report, "status 0\n");
}

// Filter bytes of a non-interlaced picture written by us, one per row.
std::string FilterBytes(const std::string& png, std::size_t rowBytes) {
  std::string data;
  for (const auto& [name, chunk] : ChunksOf(png))
    if (name == "IDAT") data += chunk;
  std::string raw(64 << 20, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
  std::string filters;
  for (std::size_t at = 0; at < size; at += rowBytes + 1) filters += char('0' + raw[at]);
  return filters;
}

TEST(PngWriting, FilterChoice) {
  const TRawPng noisy = MakeFixture({2, 8}, 16, 4, 0);
  TRawPng zeros = noisy;
  for (auto& row : zeros.rows) row.assign(row.size(), '\0');
  // One-byte rows: no position can repeat, so every count is 0.
  const TRawPng narrow = MakeFixture({0, 8}, 1, 4, 0);
  struct Case {
    std::uint8_t set;
    const TRawPng& source;
    std::string filters;
  };
  const Case cases[] = {
      {FilterBit(pfSub), noisy, "1111"},
      {FilterBit(pfUp), noisy, "2222"},
      {FilterBit(pfAverage), noisy, "3333"},
      {FilterBit(pfPaeth), noisy, "4444"},
      {FilterBit(pfNone), noisy, "0000"},
      {0, noisy, "0000"},
      {std::uint8_t(FilterBit(pfSub) | FilterBit(pfPaeth)), zeros, "1111"},  // a tie goes to the first
      {std::uint8_t(FilterBit(pfSub) | FilterBit(pfUp)), narrow, "0000"},    // all counts 0: None
  };
  for (const Case& c : cases) {
    TPngPicture picture;
    picture.LoadFromMemory(test::LibpngWrite(c.source));
    picture.WriteFilters = c.set;
    const std::string saved = Saved(picture);
    EXPECT_EQ(FilterBytes(saved, c.source.rows[0].size()), c.filters) << int(c.set);
    EXPECT_EQ(test::LibpngRead(saved).rows, c.source.rows) << int(c.set);
  }
}

// A photo-like wallpaper (a gradient with fine noise) filtered with Sub, small and large enough
// for blocks side by side: our file is no larger than libpng's at the same level and filter.
TEST(PngWriting, PhotoLikeRowsCompressAsWellAsLibpng) {
  for (const int height : {40, 700}) {
    TRawPng raw;
    raw.width = 900, raw.height = height, raw.colorType = 2, raw.bitDepth = 8;
    std::uint32_t seed = 3;
    for (int y = 0; y < height; ++y) {
      std::string row(3 * raw.width, '\0');
      for (int x = 0; x < raw.width; ++x)
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1103515245u + 12345u;
          row[3 * x + c] = char((x / 4 + y / 3 + 60 * c) % 256 + int(seed >> 16) % 9 - 4);
        }
      raw.rows.push_back(row);
    }
    const std::string reference = test::LibpngWrite(raw, PNG_FILTER_SUB, 7);
    TPngPicture picture;
    picture.LoadFromMemory(reference);
    picture.DeflateLevel = 7;
    picture.WriteFilters = FilterBit(pfSub);
    const std::string saved = Saved(picture);
    EXPECT_LE(saved.size(), reference.size()) << height;
    EXPECT_EQ(test::LibpngRead(saved).rows, raw.rows) << height;
  }
}

// Rows made straight from a bitmap are the image data that a picture made of the bitmap
// writes, whatever the filters, for bitmaps with alpha or a palette and for one large enough
// to be deflated in blocks side by side.
TEST(PngWriting, RgbImageDataOfABitmapIsThatOfThePictureMadeOfIt) {
  QImage withAlpha(7, 5, QImage::Format_ARGB32);
  for (int y = 0; y < withAlpha.height(); ++y)
    for (int x = 0; x < withAlpha.width(); ++x) withAlpha.setPixel(x, y, qRgba(x * 30, y * 50, 200, x * 40));
  QImage large(520, 300, QImage::Format_RGB32);
  std::uint32_t seed = 7;
  for (int y = 0; y < large.height(); ++y)
    for (int x = 0; x < large.width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      large.setPixel(x, y, y % 50 < 25 ? qRgb(x % 256, y % 256, 90) : qRgb(seed >> 24, 40, (seed >> 8) & 0xFF));
    }
  QImage mono(9, 4, QImage::Format_Mono);
  mono.fill(0);
  mono.setPixel(3, 1, 1);
  for (const QImage& bitmap : {withAlpha, large, mono})
    for (const std::uint8_t filters : {FilterBit(pfNone), FilterBit(pfSub), FilterBit(pfUp), std::uint8_t(0x1F)}) {
      TPngPicture picture;
      picture.AssignHandle(bitmap.convertToFormat(QImage::Format_RGB32));
      picture.WriteFilters = filters;
      picture.DeflateLevel = 9;
      EXPECT_EQ(DeflatedRgbImageData(bitmap, filters, 9), picture.DeflatedImageData())
          << bitmap.width() << " x " << bitmap.height() << ", filters " << int(filters);
    }
}

TEST(PngWriting, ImageDataIsSplitAtTheLimit) {
  TPngPicture limits;
  limits.SetIdatLimit(1000);
  EXPECT_EQ(limits.IdatLimit(), 65535);

  // Level 0 stores the rows: find a grey picture whose stream is exactly 140000 bytes.
  std::vector<std::size_t> sizes;
  for (int height = 3; height <= 8 && sizes.empty(); ++height)
    for (int width = 139900 / height; width < 140000 / height && sizes.empty(); ++width) {
      auto picture = TPngPicture::CreateBlank(0, 8, width, height);
      picture->DeflateLevel = 0;
      std::vector<std::size_t> found;
      std::size_t total = 0;
      for (const auto& [name, data] : ChunksOf(Saved(*picture)))
        if (name == "IDAT") found.push_back(data.size()), total += data.size();
      if (total == 140000) sizes = found;
    }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{65535, 65535, 8930}));
}

// ---- Building and editing pictures ----------------------------------------------------

TEST(PngPicture, CreateBlank) {
  struct Case {
    int colorType, bitDepth;
    std::vector<std::string> chunks;
    int paletteEntries;
  };
  const Case cases[] = {
      {6, 8, {"IHDR", "IDAT", "IEND"}, 0},
      {0, 8, {"IHDR", "IDAT", "IEND"}, 0},
      {3, 4, {"IHDR", "PLTE", "IDAT", "IEND"}, 16},
      {0, 2, {"IHDR", "IDAT", "IEND"}, 0},
  };
  for (const Case& c : cases) {
    auto picture = TPngPicture::CreateBlank(c.colorType, c.bitDepth, 10, 5);
    const std::string saved = Saved(*picture);
    std::vector<std::string> names;
    for (const auto& [name, data] : ChunksOf(saved)) {
      names.push_back(name);
      if (name == "PLTE") {
        EXPECT_EQ(data.size(), 3u * c.paletteEntries);
      } else if (name == "IHDR") {
        EXPECT_EQ(int(data[8]), c.bitDepth == 2 ? 4 : c.bitDepth);
      }
    }
    EXPECT_EQ(names, c.chunks) << c.colorType;
    if (c.colorType == 6) {
      EXPECT_EQ(picture->AlphaScanline(4)[9], 0);
    }
  }
  for (auto [colorType, bitDepth] : {std::pair{3, 16}, std::pair{2, 4}, std::pair{4, 2}, std::pair{1, 8}})
    EXPECT_THROW(TPngPicture::CreateBlank(colorType, bitDepth, 10, 5), EPNGInvalidSpec);
}

TEST(PngPicture, CreateAlpha) {
  TPngPicture rgb;
  rgb.LoadFromMemory(kSmallPng);
  EXPECT_EQ(rgb.AlphaScanline(0), nullptr);
  rgb.CreateAlpha();
  EXPECT_EQ(rgb.TransparencyMode(), ptmPartial);
  EXPECT_EQ(rgb.AlphaScanline(1)[1], 255);
  rgb.AlphaScanline(0)[0] = 7;
  rgb.CreateAlpha();
  EXPECT_EQ(rgb.AlphaScanline(0)[0], 7);
  EXPECT_EQ(test::LibpngRead(Saved(rgb)).colorType, 6);

  auto palette = TPngPicture::CreateBlank(3, 2, 3, 3);
  palette->CreateAlpha();
  EXPECT_EQ(palette->TransparencyMode(), ptmPartial);
  // A blank 2-bit picture is held and written with 4 bits.
  EXPECT_EQ(palette->Chunks().FindByClass<TChunktRNS>()->Data(), std::vector<std::uint8_t>(16, 255));

  // Grey of 4 bits becomes 8-bit grey with alpha, keeping its levels.
  auto grey = TPngPicture::CreateBlank(0, 4, 3, 1);
  grey->SetPixels(1, 0, 0x888888);
  grey->CreateAlpha();
  EXPECT_EQ(grey->GetPixels(1, 0), 0x888888u);
  const TRawPng back = test::LibpngRead(Saved(*grey));
  EXPECT_EQ(back.colorType, 4);
  EXPECT_EQ(back.rows[0], std::string("\0\xFF\x88\xFF\0\xFF", 6));
}

TEST(PngPicture, PixelsResizeAndCanvas) {
  auto picture = TPngPicture::CreateBlank(6, 8, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) picture->SetPixels(x, y, std::uint32_t(x * 16 + y));
  picture->SetPixels(-1, 0, 0xFFFFFF);
  EXPECT_EQ(picture->GetPixels(4, 0), 0u);
  EXPECT_EQ(picture->GetPixels(3, 1), 0x31u);
  std::memset(picture->AlphaScanline(0), 9, 4);
  picture->Resize(6, 2);
  EXPECT_EQ(picture->Width(), 6);
  EXPECT_EQ(picture->GetPixels(3, 1), 0x31u);
  EXPECT_EQ(picture->GetPixels(5, 1), 0u);
  EXPECT_EQ(picture->AlphaScanline(0)[3], 9);
  EXPECT_EQ(picture->AlphaScanline(0)[5], 255);

  // Drawing on a grey picture's canvas keeps to its grey levels.
  auto grey = TPngPicture::CreateBlank(0, 8, 2, 1);
  grey->PaintCanvas([](QPainter& painter) { painter.fillRect(0, 0, 1, 1, QColor(90, 60, 30)); });
  EXPECT_EQ(grey->GetPixels(0, 0), 0x3C3C3Cu);
  picture->PaintCanvas([](QPainter& painter) { painter.fillRect(0, 0, 1, 1, QColor(90, 60, 30)); });
  EXPECT_EQ(picture->GetPixels(0, 0), 0x1E3C5Au);
}

TEST(PngPicture, DrawingBlendsAlpha) {
  auto picture = TPngPicture::CreateBlank(6, 8, 2, 1);
  picture->SetPixels(0, 0, 0x0000C8);  // red 200
  picture->SetPixels(1, 0, 0x0000C8);
  picture->AlphaScanline(0)[0] = 128;
  picture->AlphaScanline(0)[1] = 0;
  QImage target(2, 1, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    picture->Draw(painter, QRect(0, 0, 2, 1));
  }
  // Within one step of (a s + (255 - a) d + 255) / 256.
  const QRgb blended = target.pixel(0, 0);
  EXPECT_NEAR(qRed(blended), (128 * 200 + 127 * 255 + 255) / 256, 1);
  EXPECT_NEAR(qGreen(blended), (127 * 255 + 255) / 256, 1);
  EXPECT_EQ(target.pixel(1, 0), qRgb(255, 255, 255));

  QImage bitmap;
  picture->AssignTo(bitmap);
  EXPECT_EQ(bitmap.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(PngPicture, BitmapsInAndOut) {
  QImage rgb(3, 2, QImage::Format_RGB32);
  rgb.fill(qRgb(10, 20, 30));
  rgb.setPixel(2, 1, qRgb(200, 100, 50));
  TPngPicture picture;
  picture.AssignHandle(rgb, true, 0x1E140A);  // transparent: red 10, green 20, blue 30
  EXPECT_EQ(picture.TransparencyMode(), ptmBit);
  EXPECT_EQ(picture.TransparentColor(), 0x1E140Au);
  const QImage shown = picture.ToImage();
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(shown.pixel(2, 1), qRgb(200, 100, 50));
  const TRawPng back = test::LibpngRead(Saved(picture));
  EXPECT_EQ(back.colorType, 2);
  EXPECT_EQ(back.rows[1].substr(6), "\xC8\x64\x32");

  QImage indexed(4, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)});
  for (int x = 0; x < 4; ++x) indexed.setPixel(x, 0, x % 3);
  picture.AssignHandle(indexed, true, 0x060504);
  EXPECT_EQ(picture.Header().ColorType, 3);
  EXPECT_EQ(picture.Chunks().FindByClass<TChunktRNS>()->Data(), (std::vector<std::uint8_t>{255, 0}));
  QImage out;
  TPngPicture opaque;
  opaque.AssignHandle(indexed);
  opaque.AssignTo(out);
  EXPECT_EQ(out.format(), QImage::Format_Indexed8);
  EXPECT_EQ(out.pixelIndex(3, 0), 0);
  EXPECT_EQ(out.pixel(2, 0), qRgb(7, 8, 9));

  TPngPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(Saved(copy), Saved(picture));
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

}  // namespace
}  // namespace ravelo
