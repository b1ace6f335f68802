/*
 * Checks GradientFill pixel by pixel against pictures worked out in the tests themselves. Fill
 * paints onto an image pre-filled with a marker colour. The straight, centre and nested-rectangle
 * tests rebuild the bands from GradientStepColor and compare exact colours, while the flat and
 * diagonal tests skip marker pixels and look only at what was painted. Expected TColor values are
 * compared through PixelColor, since TColor holds red and blue in the opposite order to QRgb.
 */
#include "renderers/GradientFill.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <set>

#include "tests/renderers/RenderTestSupport.h"

namespace ravelo {
namespace {

using test::PixelColor;

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr QRgb kUntouched = 0xFF0000FF;  // a background no step paints

QImage Fill(TpimFillDirection d, int w, int h, TColor brush, TColor gradient) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kUntouched);
  QPainter painter(&image);
  GradientFill(painter, d, w, h, brush, gradient);
  return image;
}

// The colour a straight band gives row (column) i of n: the last of the 256 bands that covers it.
TColor StraightBandColor(int i, int n, TColor start, TColor end) {
  // No step has colour -1, so an index that no band covers fails the comparison. Bands are
  // half-open and can be empty: with n = 50 and MulDiv rounding to nearest, k = 2 runs from 0
  // (100/256) to 1 (150/256), so row 0 gets step 2.
  int color = -1;
  for (int k = 0; k <= 255; ++k)
    if (MulDiv(k, n, 256) <= i && i < MulDiv(k + 1, n, 256)) color = GradientStepColor(start, end, k, 255);
  return color;
}

TEST(GradientFillTest, StraightBandsRunFromStartToEndColour) {
  const TColor blue = 0xFF0000, orange = 0x0080FF;
  struct Case {
    TpimFillDirection d;
    int w, h;
    // Up and left start with the brush colour, down and right with the gradient colour.
    TColor start, end;  // the brush is blue, the gradient colour orange
    bool rows;
  } cases[] = {
      {pgdUp, 7, 50, blue, orange, true},  // fewer rows than bands
      {pgdUp, 3, 300, blue, orange, true},
      {pgdDown, 7, 50, orange, blue, true},
      {pgdLeft, 300, 3, blue, orange, false},
      {pgdRight, 50, 7, orange, blue, false},
  };
  for (const Case& c : cases) {
    const QImage image = Fill(c.d, c.w, c.h, blue, orange);
    const int n = c.rows ? c.h : c.w;
    for (int i = 0; i < n; ++i) {
      const int x = c.rows ? c.w / 2 : i, y = c.rows ? i : c.h / 2;
      ASSERT_EQ(PixelColor(image, x, y), StraightBandColor(i, n, c.start, c.end)) << c.d << " at " << i;
    }
    // With fewer rows than bands the first and last rows take the steps that cover them.
    if (n >= 256) {
      // From 256 pixels on each band covers at least one, so steps 0 and 255 both show.
      EXPECT_EQ(PixelColor(image, 0, 0), c.start) << c.d;
      EXPECT_EQ(PixelColor(image, c.w - 1, c.h - 1), c.end) << c.d;
    }
  }
}

TEST(GradientFillTest, CentreBandsMeetInTheMiddle) {
  const QImage image = Fill(pgdHorizCenter, 100, 4, kBlack, kWhite);
  // Column c and its mirror w-c-1 take step c of 50, painted in that order for c = 0 ... 50.
  std::vector<TColor> expected(100);
  // At c = 50 the pair is columns 50 and 49, which c = 49 has just filled, so both middle columns
  // end on the full end colour.
  for (int c = 0; c <= 50; ++c) {
    expected[c] = GradientStepColor(kBlack, kWhite, c, 50);
    expected[99 - c] = expected[c];
  }
  for (int x = 0; x < 100; ++x) ASSERT_EQ(PixelColor(image, x, 2), expected[x]) << x;
  EXPECT_EQ(PixelColor(image, 0, 0), kBlack);
  EXPECT_EQ(PixelColor(image, 50, 0), kWhite);

  // Half of 11 is 5, and row 5 is its own mirror, so the odd middle row takes step 5 of 5.
  const QImage rows = Fill(pgdVertCenter, 3, 11, kBlack, kWhite);
  EXPECT_EQ(PixelColor(rows, 1, 0), kBlack);
  EXPECT_EQ(PixelColor(rows, 1, 10), kBlack);
  EXPECT_EQ(PixelColor(rows, 1, 5), kWhite);
}

TEST(GradientFillTest, CentreBandsOfAOnePixelControlTakeTheStartColour) {
  // Half of 1 is 0 steps; the one band is the start colour, not a division by zero.
  const TColor start = 0x336699;
  EXPECT_EQ(PixelColor(Fill(pgdHorizCenter, 1, 5, start, kWhite), 0, 2), start);
  EXPECT_EQ(PixelColor(Fill(pgdVertCenter, 5, 1, start, kWhite), 2, 0), start);
}

TEST(GradientFillTest, NestedRectanglesShrinkToTheCentre) {
  for (const TpimFillDirection d : {pgdRectIn, pgdRectOut}) {
    const int w = 40, h = 24;
    const QImage image = Fill(d, w, h, kBlack, kWhite);
    const TColor start = d == pgdRectOut ? kWhite : kBlack, end = d == pgdRectOut ? kBlack : kWhite;
    EXPECT_EQ(PixelColor(image, w / 2, h / 2), end) << d;
    std::vector<TColor> expected(w * h, -1);
    const double sx = w / 2.0 / 255, sy = h / 2.0 / 255;
    // The extra 2 leaves the last rectangle one pixel wide: after 256 steps x runs from 20.08 to
    // 21.92, cut to 20 and 21, and y from 12.05 to 13.95, so only (20, 12), the pixel at w / 2, h
    // / 2, gets the end colour.
    double x1 = 0, y1 = 0, x2 = w + 2, y2 = h + 2;
    for (int k = 0; k <= 255; ++k) {
      x1 += sx, y1 += sy, x2 -= sx, y2 -= sy;
      for (int y = static_cast<int>(y1); y < static_cast<int>(y2) && y < h; ++y)
        for (int x = static_cast<int>(x1); x < static_cast<int>(x2) && x < w; ++x)
          expected[y * w + x] = GradientStepColor(start, end, k, 255);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(PixelColor(image, x, y), expected[y * w + x]) << d << " " << x << "," << y;
  }
}

TEST(GradientFillTest, EqualColoursPaintOneFlatColourInEveryDirection) {
  const TColor flat = 0x40C080;
  for (int d = pgdUp; d <= pgdLeftRight; ++d) {
    const QImage image = Fill(static_cast<TpimFillDirection>(d), 37, 23, flat, flat);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != kUntouched) colours.insert(image.pixel(x, y));
    // An empty set fails too, so a direction that paints nothing is caught.
    EXPECT_EQ(colours, std::set<QRgb>{ToQColor(flat).rgb()}) << d;
  }
}

TEST(GradientFillTest, DiagonalsStopOneStepShortOfTheEndColour) {
  for (int d = pgdNWSE; d <= pgdSWNE; ++d) {
    const QImage image = Fill(static_cast<TpimFillDirection>(d), 30, 20, kBlack, kWhite);
    int brightest = 0;
    // One channel is enough, as the steps from black to white are grey.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != kUntouched) brightest = std::max(brightest, qRed(image.pixel(x, y)));
    EXPECT_GT(brightest, 200) << d;
    EXPECT_LT(brightest, 255) << d;
  }
}

}  // namespace
}  // namespace ravelo
