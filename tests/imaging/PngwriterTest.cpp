#include "imaging/Pngwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "foundation/Zlib.h"
#include "tests/imaging/Libpngreference.h"
#include "tests/imaging/PngFixtures.h"
#include "tests/imaging/Reference.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using namespace test;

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

}  // namespace
}  // namespace ravelo
