/*
 * Tests a bitmap of one-byte pixels that index a colour table, from its memory layout to loading
 * and drawing. Pictures are written as BMP files to a temporary directory and loaded back, either
 * with their indexes kept or with their colours reduced in a chosen mode. Row 0 of the pixel table
 * is the bottom of the picture, so checks against a QImage have to flip y.
 */
#include "imaging/Raw256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <QPainter>

#include "imaging/Bmpfile.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// A 24-bit BMP file of the picture.
std::string SaveRgb(const test::TempDir& dir, const std::string& name, const QImage& image) {
  const std::string path = dir.Path() + name;
  SaveBmpFile(image.convertToFormat(QImage::Format_RGB32), path);
  return path;
}

// Both sides must be at least 2, because the divisors are w - 1 and h - 1. At 64 x 64 all 4096
// pixels differ in colour, and blue peaks at 126 * 2 = 252.
QImage Colourful(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 2));
  return image;
}

// The colour a TRaw256 shows at (x, y) counted from the top.
QRgb Shown(const TRaw256& bmp, int x, int y) { return 0xFF000000u | bmp.Colors()[bmp.Pixels()[bmp.Height() - 1 - y][x]]; }

// Average absolute difference per colour channel, on the 0 to 255 scale. The bitmap must be at
// least as large as the image.
double MeanError(const TRaw256& bmp, const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb a = Shown(bmp, x, y), b = image.pixel(x, y);
      sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  return sum / (3.0 * image.width() * image.height());
}

TEST(TRaw256, OneBytePixels) {
  TRaw256 bmp;
  bmp.SetSize(5, 2);
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 8, with 3 unused.
  EXPECT_EQ(bmp.RowInc(), 8);
  EXPECT_EQ(bmp.Gap(), 3);
  bmp.Pixels()[0][0] = 10, bmp.Pixels()[0][4] = 20;
  // The shared scaling works on indexes: bilinear weights between 10 and 20.
  TRaw256 wide;
  wide.SetSize(4, 1);
  TRaw256 row;
  row.SetSize(2, 1);
  row.Pixels()[0][0] = 10, row.Pixels()[0][1] = 20;
  row.SmoothResize(wide);
  EXPECT_EQ(wide.Pixels()[0][2], 15);
  // The block asks for 5 columns from column 3, but the source ends after column 4. Two are
  // copied, and the 20 lands in column 1.
  bmp.CopyRect(wide, 0, 0, 5, 1, 3, 0);
  EXPECT_EQ(wide.Pixels()[0][1], 20);
}

TEST(TRaw256, EightBitFilesKeepIndexesAndTable) {
  test::TempDir dir;
  QImage indexed(3, 2, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(250, 0, 0), qRgb(0, 9, 0), qRgb(1, 2, 3)});
  indexed.fill(0);
  indexed.setPixel(2, 0, 2);
  SaveBmpFile(indexed, dir.Path() + "i8.bmp");
  TRaw256 bmp;
  // Dithering is requested, yet a file that already has 8 bits must keep its indexes.
  bmp.LoadFromFile(dir.Path() + "i8.bmp", cmDither);
  EXPECT_EQ(bmp.Pixels()[1][2], 2);  // top row
  EXPECT_EQ(bmp.Colors()[2], 0x010203u);
  EXPECT_EQ(bmp.Colors()[200], 0u);
  bmp.AdjustColors(10, 0, -5);
  // Channels are clamped, not wrapped: red 250 + 10 stops at 255 and blue 0 - 5 at 0. In entry 2,
  // red 1 becomes 11 (0x0B) and blue 3 - 5 becomes 0.
  EXPECT_EQ(bmp.Colors()[0], 0xFF0000u);
  EXPECT_EQ(bmp.Colors()[2], 0x0B0200u);
}

TEST(TRaw256, DeeperFilesAreReduced) {
  test::TempDir dir;
  QImage grey(16, 4, QImage::Format_RGB32);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 4; ++y) grey.setPixel(x, y, qRgb(x * 16, x * 16, x * 16));
  TRaw256 bmp;
  bmp.LoadFromFile(SaveRgb(dir, "grey.bmp", grey), cmGray);
  // In grey mode the index is the grey level itself.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(bmp.Pixels()[0][x], x * 16);

  // Few colours: exactly those, in order of first appearance.
  QImage few(4, 1, QImage::Format_RGB32);
  for (int x = 0; x < 4; ++x) few.setPixel(x, 0, x % 2 ? qRgb(5, 6, 7) : qRgb(200, 100, 50));
  bmp.LoadFromFile(SaveRgb(dir, "few.bmp", few), cmCut);
  EXPECT_EQ(bmp.Colors()[0], 0xC86432u);
  EXPECT_EQ(bmp.Colors()[1], 0x050607u);
  EXPECT_EQ(bmp.Pixels()[0][3], 1);

  // Many colours: median cut, and dithering on top of it, stay close to the picture.
  const QImage many = Colourful(64, 64);
  const std::string path = SaveRgb(dir, "many.bmp", many);
  for (TConversionMode mode : {cmCut, cmDither}) {
    bmp.LoadFromFile(path, mode);
    std::set<int> used;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) used.insert(bmp.Pixels()[y][x]);
    // The error limit is joined by a minimum number of indexes in use, so a reduction to a few
    // colours fails.
    EXPECT_GT(used.size(), 100u) << mode;
    EXPECT_LT(MeanError(bmp, many), 8.0) << mode;
  }
}

TEST(TRaw256, DrawsThroughItsTable) {
  TRaw256 bmp;
  bmp.SetSize(2, 1);
  bmp.Colors()[0] = 0x112233;
  bmp.Pixels()[0][1] = 7;  // an entry nobody filled: black
  QImage target(2, 1, QImage::Format_RGB32);
  {
    QPainter painter(&target);
    bmp.Draw(painter, 0, 0);
  }
  // Pixel 0 was never set, so it must show entry 0.
  EXPECT_EQ(target.pixel(0, 0), qRgb(0x11, 0x22, 0x33));
  EXPECT_EQ(target.pixel(1, 0), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace ravelo
