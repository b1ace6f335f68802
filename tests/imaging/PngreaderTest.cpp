/*
 * Checks the PNG loader against files written by libpng and against files put together chunk by
 * chunk. For good files, a raw fixture is encoded by libpng, loaded from memory and compared pixel
 * by pixel with values worked out separately from the fixture's own samples. Damaged or
 * unsupported files are loaded over a picture that already holds a valid image, so that both the
 * exact exception text and the survival of the old picture can be checked. The last test covers
 * the widest accepted picture and a compressed stream cut across chunks.
 */
#include "imaging/Pngcodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/imaging/Libpngreference.h"
#include "tests/imaging/PngFixtures.h"

namespace ravelo {
namespace {

using namespace test;

// What a pixel of the fixture must show, as ARGB.
QRgb Expected(const TRawPng& raw, int x, int y) {
  const std::string& row = raw.rows[y];
  const int d = raw.bitDepth;
  // Cuts a 16-bit sample down to its top byte without rounding, so 0x12FF becomes 0x12. Samples of
  // other depths pass unchanged.
  auto high = [&](int i) { return d == 16 ? Sample(row, i, d) >> 8 : Sample(row, i, d); };
  switch (raw.colorType) {
    case 0: {
      // Shallow samples are stretched over 0 to 255: at 2 bits, level 2 gives 2 * 255 / 3 = 170;
      // at 4 bits, 15 gives 255. An 8-bit sample keeps its value.
      const int level = d == 16 ? high(x) : Sample(row, x, d) * 255 / ((1 << d) - 1);
      return qRgb(level, level, level);
    }
    case 2: {
      const QRgb c = qRgb(high(3 * x), high(3 * x + 1), high(3 * x + 2));
      // For RGB, tRNS holds one big-endian 16-bit value per channel. Bytes 1, 3 and 5 are the low
      // halves, which carry the whole value at 8 bits. All three channels must match for the pixel
      // to be transparent.
      const bool transparent = !raw.trns.empty() && qRed(c) == std::uint8_t(raw.trns[1]) &&
                               qGreen(c) == std::uint8_t(raw.trns[3]) && qBlue(c) == std::uint8_t(raw.trns[5]);
      // A matching pixel loses only its alpha and keeps its colour, so the comparison also covers
      // the colour of invisible pixels.
      return raw.trns.empty() ? c : transparent ? (c & 0xFFFFFF) : (c | 0xFF000000u);
    }
    case 3: {
      const int i = Sample(row, x, d);
      // tRNS may be shorter than the palette: with 2 bytes, index 1 takes its alpha from the
      // second byte and index 2 is opaque.
      const int alpha = std::size_t(i) < raw.trns.size() ? std::uint8_t(raw.trns[i]) : 255;
      return qRgba(std::uint8_t(raw.palette[3 * i]), std::uint8_t(raw.palette[3 * i + 1]),
                   std::uint8_t(raw.palette[3 * i + 2]), alpha);
    }
    case 4: return qRgba(high(2 * x), high(2 * x), high(2 * x), high(2 * x + 1));
    default: return qRgba(high(4 * x), high(4 * x + 1), high(4 * x + 2), high(4 * x + 3));
  }
}

// The sizes reach different edges: 13 columns at 1 bit leave 3 unused bits at the end of a row,
// and an interlaced 1 x 1 picture has a pixel in just one of the seven passes.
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
            // An RGB32 image carries no alpha of its own, so alpha is forced to 255 on both sides
            // and only the colours are compared. Other formats must match in alpha too.
            ASSERT_EQ(opaque ? got | 0xFF000000u : got, opaque ? want | 0xFF000000u : want)
                << name << " at " << x << "," << y;
            if (kind.bitDepth != 16) continue;
            // The low bytes are kept apart, in storage order.
            const int channels = Channels(kind.colorType);
            // The low bytes are laid out with the same row stride as the pixel data, top row
            // first.
            const std::uint8_t* low = header.LowBytes.Data() + std::size_t(y) * header.RowStride;
            const bool grey = kind.colorType == 0 || kind.colorType == 4;
            // The grey sample, or the blue one (the third) of a colour pixel.
            const int lowWanted = Sample(raw.rows[y], channels * x + (grey ? 0 : 2), 16) & 0xFF;
            // Grey has one low byte per pixel even when the file has alpha; colour has three with
            // blue first, so pixel x starts at 3 * x.
            ASSERT_EQ(grey ? low[x] : low[3 * x], lowWanted) << name;
          }
      }
}

TEST(PngReading, ColourRowsAreStoredTopDownWithTheAlphaPlane) {
  const TRawPng raw = MakeFixture({6, 8}, 4, 3, 0);
  TPngPicture picture;
  picture.LoadFromMemory(test::LibpngWrite(raw));
  const TChunkIHDR& h = picture.Header();
  // The top row opens the buffer, and row y lies y * RowStride bytes after it.
  EXPECT_EQ(picture.Scanline(0), h.PixelData.Data());
  EXPECT_EQ(picture.Scanline(2), h.PixelData.Data() + 2 * h.RowStride);
  // Row 2 from the top, pixel 1: blue, green, red and its alpha.
  const std::uint8_t* p = picture.Scanline(2) + 3;
  // The fixture row is RGBA, so pixel 1 has red at byte 4, green at 5, blue at 6 and alpha at 7.
  // In the picture the colour takes three bytes, blue first, and alpha sits in a separate plane
  // with one byte per pixel.
  EXPECT_EQ(p[0], std::uint8_t(raw.rows[2][6]));
  EXPECT_EQ(p[2], std::uint8_t(raw.rows[2][4]));
  EXPECT_EQ(picture.AlphaScanline(2)[1], std::uint8_t(raw.rows[2][7]));
  EXPECT_EQ(picture.TransparencyMode(), ptmPartial);
}

// These four texts are each expected by several cases below. They are compared in full, so a
// change of wording in the loader must be repeated here.
const std::string kCrcText =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
const std::string kIhdrText =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might "
    "be corrupted";
const std::string kPaletteText = "The \"Portable Network Graphics\" image contains an invalid palette.";
const std::string kMissingPartsText =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";

TEST(PngReading, ErrorsCarryTheirTextsAndLeaveThePictureAsItWas) {
  // The first two bytes are a valid zlib header. The next one selects deflate's reserved block
  // type, so decompression itself fails.
  const std::string zlibGarbage = Chunk("IDAT", "\x78\x9c\xff\xff\xff\xff");
  std::string flipped = kSmallPng;
  // Skips the chunk's length and type, 8 bytes, to reach the last byte of the width. A width of 2
  // becomes 18, still a legal value, so only the checksum can reveal the change.
  flipped[kSignature.size() + 8 + 3] ^= 0x10;  // a bit of the header's data
  std::string badIdatCrc = kSmallPng;
  // The IHDR chunk takes 25 bytes (4 length, 4 type, 13 data, 4 checksum). Another 8 skip the IDAT
  // length and type, which leaves the fifth data byte.
  badIdatCrc[kSignature.size() + 25 + 12] ^= 0x01;  // a bit of the IDAT data
  const std::string split = Deflate(kRgbRows);
  struct Case {
    const char* what;
    std::string file;
    std::string text;
  };
  // Some sizes sit just past a limit: 770 is not a multiple of 3, 771 bytes make 257 palette
  // entries where 256 are allowed, and 65536 is one more than the largest side. 65535 x 65535
  // passes the side limit and fails on the number of pixels.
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
    // Starts every case from a valid picture, so a loader that overwrites its state before it has
    // finished checking the new file is caught below.
    picture.LoadFromMemory(kSmallPng);
    try {
      picture.LoadFromMemory(c.file);
      // A bad file that loads quietly must fail the test too, since the catch block would then
      // never run.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EPngError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.what;
    }
    EXPECT_EQ(picture.Width(), 2) << c.what;
    EXPECT_EQ(picture.GetPixels(0, 0), 0x0000FFu) << c.what;
  }
}

TEST(PngReading, SizeLimitsAndSplitImageData) {
  // 65535 is accepted; image data split over several IDAT chunks is one stream.
  const std::string row = std::string(1, '\0') + std::string(65535, '\x40');
  const std::string data = Deflate(row);
  TPngPicture wide;
  // The pieces are 3 bytes, 4 bytes and the rest. The first cut falls one byte after the two-byte
  // zlib header, so no piece can be decompressed separately.
  wide.LoadFromMemory(kSignature + Ihdr(65535, 1, 8, 0) + Chunk("IDAT", data.substr(0, 3)) +
                      Chunk("IDAT", data.substr(3, 4)) + Chunk("IDAT", data.substr(7)) + kIend);
  EXPECT_EQ(wide.Width(), 65535);
  // The last column proves that the whole row arrived; grey 0x40 fills all three channels.
  EXPECT_EQ(wide.GetPixels(65534, 0), 0x404040u);
}

}  // namespace
}  // namespace ravelo
