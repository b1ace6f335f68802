/*
 * Checks the BMP reader and writer against ImageMagick, which makes input files and supplies the
 * expected pixels, and then the cache that keeps loaded pictures. Pictures are mostly compared as
 * strings of red, green and blue bytes from the top row down, so row order, padding and bit depth
 * in the file drop out of the comparison. Layouts not requested from ImageMagick are assembled by
 * hand or made by altering a good file. Each test works in its own folder, so files of the same
 * name cannot meet.
 */
#include "imaging/Bmpfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/Graphicfiles.h"
#include "imaging/Rawbmp.h"
#include "tests/imaging/Reference.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Low byte first, as BMP stores its numbers: 0x0102 becomes 02 01. Bits above the sixteenth are
// dropped.
void PutU16(std::string& s, std::uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void PutU32(std::string& s, std::uint32_t v) { PutU16(s, v & 0xFFFF), PutU16(s, v >> 16); }

// A BMP file with a 40-byte header around the given colour table and pixel bytes.
std::string MakeBmp(int w, int h, int bpp, std::uint32_t compression, const std::vector<std::uint32_t>& palette,
                    const std::string& pixels) {
  std::string s = "BM";
  // The pixels follow 14 bytes of file header, 40 of picture header and four for each colour: a
  // table of 8 colours puts them at 54 + 32 = 86.
  const std::uint32_t offset = 54 + 4 * palette.size();
  PutU32(s, offset + pixels.size());
  PutU32(s, 0);
  PutU32(s, offset);
  PutU32(s, 40);
  PutU32(s, w);
  // A negative height marks rows stored from the top down and goes out in two's complement: -2
  // becomes 0xFFFFFFFE.
  PutU32(s, static_cast<std::uint32_t>(h));
  PutU16(s, 1);
  PutU16(s, bpp);
  PutU32(s, compression);
  PutU32(s, pixels.size());
  PutU32(s, 0), PutU32(s, 0);
  PutU32(s, palette.size());
  PutU32(s, 0);
  // A colour written as 0xRRGGBB lands as blue, green, red, zero, the order of a BMP colour table:
  // 0x102030 gives 30 20 10 00.
  for (std::uint32_t c : palette) PutU32(s, c);
  return s + pixels;
}

// The picture as our bitmap reads it: red, green, blue triples from the top row down.
std::string OurRgb(const std::string& path) {
  TRawBMP bmp;
  bmp.LoadFromFile(path);
  std::string out;
  // Row 0 of the bitmap is the bottom one and its pixels are stored blue first, so both orders are
  // turned round here.
  for (int y = bmp.Height() - 1; y >= 0; --y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const std::uint8_t* p = bmp.Rows()[y] + 3 * x;
      out += char(p[2]), out += char(p[1]), out += char(p[0]);
    }
  return out;
}

std::uint32_t U32At(const std::string& s, std::size_t at) {
  // The top byte is widened to unsigned before its shift, because a value of 128 or more shifted
  // by 24 would not fit a signed int. The caller must make sure that four bytes exist at the
  // offset.
  return std::uint8_t(s[at]) | std::uint8_t(s[at + 1]) << 8 | std::uint8_t(s[at + 2]) << 16 |
         std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}

class BmpFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 13 x 7 picture of many colours, odd-sized so that every row is padded.
    std::string ppm = "P6\n13 7\n255\n";
    // Red grows with x and green with y, so swapped channels, mirrored rows or shifted columns
    // change the result. The 39 bytes of a row need one byte of padding.
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ppm += char(x * 19), ppm += char(y * 36), ppm += char((x * y * 7) & 0xFF);
    source_ = dir_.Write("source.ppm", ppm);
  }

  // Writes the source picture through ImageMagick with the given options, in the format
  // that prefixes the name ("BMP3:name.bmp").
  std::string Magick(const std::string& options, const std::string& name) {
    // For "BMP3:t24.bmp" the prefix kept is "BMP3:" and the file is t24.bmp in the test folder.
    // Without a colon, npos + 1 wraps to 0, so the whole name is the file and the prefix is empty.
    const std::size_t colon = name.find(':');
    const std::string path = dir_.Path() + name.substr(colon + 1);
    test::RunCapture("convert '" + source_ + "' " + options + " '" + name.substr(0, colon + 1) + path + "'");
    return path;
  }

  test::TempDir dir_;
  std::string source_;
};

TEST_F(BmpFiles, EveryDepthAndLayoutReadsAsImageMagickReadsIt) {
  struct Case {
    std::string options, name;
    std::uint32_t headerSize, bitCount, compression;
  };
  // The last three numbers are the header size, bit count and compression the file must really
  // have. The 12-byte header has no compression field, so its 0 is not checked.
  const Case cases[] = {
      {"-type TrueColor", "BMP3:t24.bmp", 40, 24, 0},
      {"-type TrueColorAlpha", "BMP:t32.bmp", 124, 32, 3},
      {"-define bmp:subtype=RGB565", "BMP:t565.bmp", 124, 16, 3},
      {"-define bmp:subtype=RGB555", "BMP:t555.bmp", 124, 16, 3},
      {"-type Palette -compress None", "BMP3:t8.bmp", 40, 8, 0},
      {"-colors 12 -type Palette -compress None", "BMP3:t4.bmp", 40, 4, 0},
      {"-type Bilevel -compress None", "BMP3:t1.bmp", 40, 1, 0},
      {"-type Palette -compress RLE", "BMP3:rle8.bmp", 40, 8, 1},
      {"-type TrueColor", "BMP2:core24.bmp", 12, 24, 0},
      {"-type Palette", "BMP2:core8.bmp", 12, 8, 0},
  };
  for (const Case& c : cases) {
    const std::string path = Magick(c.options, c.name);
    std::string bytes = dir_.Read(path.substr(dir_.Path().size()));
    // The header is checked before the pixels: if ImageMagick chose another layout for these
    // options, the case would otherwise pass without testing the one it is listed for.
    ASSERT_EQ(U32At(bytes, 14), c.headerSize) << c.name;
    // The bit count lies 10 bytes into the 12-byte header and 14 bytes into the longer ones, after
    // the 14-byte file header: hence 24 and 28. One byte is enough, as the counts end at 32.
    const std::uint32_t bitCount = c.headerSize == 12 ? bytes[24] : bytes[28];
    ASSERT_EQ(bitCount, c.bitCount) << c.name;
    if (c.headerSize != 12) {
      ASSERT_EQ(U32At(bytes, 30), c.compression) << c.name;
    }
    const std::string expected = test::MagickRgb(path);
    // 273 bytes, so a failed reference run cannot pass by matching an equally empty result.
    ASSERT_EQ(expected.size(), 13u * 7 * 3);
    EXPECT_EQ(OurRgb(path), expected) << c.name;
  }
}

TEST_F(BmpFiles, HandMadeLayoutsReadAsImageMagickReadsThem) {
  // Top-down: the 24-bit file with its rows reversed and a negative height.
  std::string bottomUp = dir_.Read(Magick("-type TrueColor", "BMP3:plain.bmp").substr(dir_.Path().size()));
  // Bytes 10 to 13 hold the offset of the pixels. A row is 13 * 3 = 39 bytes, padded to 40.
  const std::size_t offset = U32At(bottomUp, 10), stride = 40;
  std::string topDown = bottomUp.substr(0, offset);
  for (int r = 6; r >= 0; --r) topDown += bottomUp.substr(offset + r * stride, stride);
  // The height field starts at byte 22; -7 is written there as F9 FF FF FF.
  for (int i = 0; i < 4; ++i) topDown[22 + i] = char((std::uint32_t(-7) >> (8 * i)) & 0xFF);

  // 32-bit without bit fields: the fourth byte is ignored.
  std::string bgrx;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bgrx += char(x * 80), bgrx += char(y * 200), bgrx += char(50), bgrx += char(0x7F);

  // RLE4: a run, an absolute run, end of line, a delta that skips pixels, end of picture.
  const std::string rle4{"\x04\x12\x00\x03\x34\x50\x00\x00\x00\x02\x01\x01\x02\x67\x00\x01", 16};
  // 8 bits with a two-entry table: indexes 2 and 255 lie past it.
  const std::string pastTable{"\x00\x01\x02\xFF", 4};

  // In rle4.bmp, 04 12 draws 1 2 1 2 and the absolute run adds 3 4 5, which fills the seven
  // columns. After the end of line, the delta moves one right and one row on, so 6 7 land in
  // columns 1 and 2 of the third stored row.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"topdown.bmp", topDown},
      {"bgrx.bmp", MakeBmp(3, 2, 32, 0, {}, bgrx)},
      {"rle4.bmp", MakeBmp(7, 3, 4, 2, {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080},
                           rle4)},
      {"past.bmp", MakeBmp(4, 1, 8, 0, {0x102030, 0x405060}, pastTable)},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = dir_.Write(name, bytes);
    if (name == "past.bmp") {
      // ImageMagick refuses such indexes; they are drawn black.
      EXPECT_EQ(OurRgb(path), std::string("\x10\x20\x30\x40\x50\x60\0\0\0\0\0\0", 12));
      continue;
    }
    EXPECT_EQ(OurRgb(path), test::MagickRgb(path)) << name;
  }
}

TEST(BmpDecoding, DamagedFilesAreRefusedAndLeaveTheBitmap) {
  // Two pixels take 6 bytes, padded to 8, so two rows need exactly these 16 bytes and the file has
  // 70. Most cases below spoil one thing in it, so that the refusal has a single cause.
  const std::string good = MakeBmp(2, 2, 24, 0, {}, std::string(16, '\x11'));
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) s[at + i] = char(value >> (8 * i) & 0xFF);
    return s;
  };
  auto with16 = [&](std::size_t at, std::uint16_t value) {
    std::string s = good;
    s[at] = char(value & 0xFF), s[at + 1] = char(value >> 8);
    return s;
  };
  // The offsets patched here are 10 for the pixel offset, 14 for the header size, 18 and 22 for
  // width and height, 28 for the bit count and 30 for the compression. The top-down RLE file is
  // built anew because height, depth and compression must change together.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"no signature", "XM" + good.substr(2)},
      {"cut in the header", good.substr(0, 30)},
      {"pixel data cut short", good.substr(0, good.size() - 1)},
      {"zero width", with(18, 0)},
      {"zero height", with(22, 0)},
      {"negative width", with(18, 0xFFFFFFFF)},
      {"beyond the pixel budget", with(22, 0x7FFFFFFF)},
      {"unknown bit count", with16(28, 12)},
      {"unknown compression", with(30, 4)},
      {"RLE with 24 bits", with(30, 1)},
      {"top-down RLE", MakeBmp(2, -2, 8, 1, {0}, std::string("\x02\x00\x00\x01", 4))},
      {"pixel offset past the end", with(10, 100000)},
      {"unknown header size", with(14, 41)},
  };
  test::TempDir dir;
  for (const auto& [what, bytes] : damaged) {
    EXPECT_THROW(DecodeBmp(bytes), EInvalidGraphic) << what;
    // The bitmap already holds a marked pixel, so a load that resized or overwrote it before
    // finding the damage would show.
    TRawBMP bmp;
    bmp.SetSize(1, 1);
    bmp.Rows()[0][0] = 42;
    EXPECT_THROW(bmp.LoadFromFile(dir.Write("d.bmp", bytes)), EInvalidGraphic) << what;
    EXPECT_EQ(bmp.Width(), 1);
    EXPECT_EQ(bmp.Rows()[0][0], 42);
  }
  // A file that cannot be opened changes nothing and raises nothing.
  TRawBMP bmp;
  bmp.LoadFromFile(dir.Path() + "missing.bmp");
  EXPECT_EQ(bmp.Width(), 0);
  // Unlike the bitmap's own method, this function reports the missing file with an error.
  EXPECT_THROW(LoadBmpFile(dir.Path() + "missing.bmp"), EFileError);
}

TEST(BmpEncoding, WritesWhatImageMagickAndWeReadBack) {
  test::TempDir dir;
  // The half-transparent alpha must not alter the colours: the file has 24 bits per pixel, and the
  // comparison below masks alpha out.
  QImage rgb(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) rgb.setPixel(x, y, qRgba(x * 50, y * 100, 7, 128));
  QImage indexed(5, 3, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 0), qRgb(9, 9, 9)});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) indexed.setPixel(x, y, (x + y) % 3);
  // Nine pixels need a second byte in each row, and the second row is the inverse of the first.
  QImage mono(9, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int x = 0; x < 9; ++x) mono.setPixel(x, 0, x & 1), mono.setPixel(x, 1, 1 - (x & 1));

  // Padded rows in a file larger than the pieces a file is written in.
  QImage large(701, 503, QImage::Format_BGR888);
  // Rows of 701 * 3 = 2103 bytes are padded to 2104, which makes over a million bytes of pixels.
  for (int y = 0; y < large.height(); ++y)
    for (int x = 0; x < large.width(); ++x) large.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 251));

  for (const auto& [name, image, bitCount] :
       {std::tuple{"rgb.bmp", rgb, 24}, std::tuple{"indexed.bmp", indexed, 8}, std::tuple{"mono.bmp", mono, 1},
        std::tuple{"large.bmp", large, 24}}) {
    const std::string path = dir.Path() + name;
    SaveBmpFile(image, path);
    EXPECT_EQ(dir.Read(name)[28], bitCount) << name;
    const QImage back = LoadBmpFile(path);
    std::string expected;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // pixel() looks indexes up in the colour table, so one comparison serves the indexed and
        // the direct formats.
        const QRgb c = image.pixel(x, y);
        expected += char(qRed(c)), expected += char(qGreen(c)), expected += char(qBlue(c));
        EXPECT_EQ(back.pixel(x, y) & 0xFFFFFF, c & 0xFFFFFF) << name;
      }
    EXPECT_EQ(test::MagickRgb(path), expected) << name;
    // Saving to a file and encoding in memory must give the same bytes.
    EXPECT_EQ(dir.Read(name), EncodeBmp(image)) << name;
  }
  EXPECT_THROW(SaveBmpFile(rgb, dir.Path() + "no/such/folder/x.bmp"), EFileError);
}

// A kept picture is handed out again only while its file is unchanged.
TEST(PictureFiles, AKeptPictureFollowsItsFile) {
  test::TempDir dir;
  // Counts how often the loader really runs, which tells a kept picture from one read again.
  int loads = 0;
  const auto load = [&](const std::string& path) {
    return CachedPictureFile(path, [&] {
      ++loads;
      return LoadBmpFile(path);
    });
  };
  const auto picture = [](int width, QRgb colour) {
    QImage image(width, 2, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  };
  const std::string path = dir.Path() + "tile.bmp";
  SaveBmpFile(picture(3, qRgb(200, 0, 0)), path);
  EXPECT_EQ(load(path).pixel(0, 0), qRgb(200, 0, 0));
  EXPECT_EQ(load(path).width(), 3);
  EXPECT_EQ(loads, 1);
  // Replaced by a rename (a new file), and rewritten in place with another size.
  SaveBmpFile(picture(3, qRgb(0, 90, 0)), path);
  // The new picture has the same dimensions as the old one, so a check of the file's size alone
  // could miss the change.
  EXPECT_EQ(load(path).pixel(0, 0), qRgb(0, 90, 0));
  dir.Write("tile.bmp", EncodeBmp(picture(5, qRgb(0, 0, 70))));
  // Column 4 exists only in the wider picture. The count of three below is one load for each
  // content the file has had.
  EXPECT_EQ(load(path).pixel(4, 1), qRgb(0, 0, 70));
  EXPECT_EQ(loads, 3);
  // A missing file is not kept: its error comes every time.
  EXPECT_THROW(load(dir.Path() + "missing.bmp"), EFileError);
  // The second call shows that the failure was not remembered as a picture.
  EXPECT_THROW(load(dir.Path() + "missing.bmp"), EFileError);
}

}  // namespace
}  // namespace ravelo
