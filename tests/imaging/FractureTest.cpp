/*
 * Checks torn edges, drop shadows and transparency masks on small generated pictures, comparing
 * the alpha plane and single pixels with grids or values the tests work out themselves. The tests
 * of ApplyFracture and ApplyDropShadow start from InitFracture and change a few fields, so they
 * also rest on its defaults, such as a padding of 10. Pixel values carry blue in the high byte and
 * red in the low one, so 0x0000FF is red. PNG rows count from the top and TRawBMP rows from the
 * bottom, hence the flipped row indexes where both are used.
 */
#include "imaging/Fracture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Random.h"
#include "imaging/Effectfilters.h"
#include <cstring>

namespace ravelo {
namespace {

// A picture of distinct colours, none of them black or white.
QImage Picture(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // Both remainders are taken after the multiplication, so red stays in 40 ... 239 and green in 60
  // ... 239. Pixel (3, 1) is red 40 + 21 = 61, green 60 + 11 = 71, blue 100.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(40 + 7 * x % 200, 60 + 11 * y % 180, 100));
  return image;
}

// Reads straight from the alpha plane without checks: the picture must have one, and x and y must
// lie inside it.
int Alpha(const TPngPicture& png, int x, int y) { return png.AlphaScanline(y)[x]; }

// The alpha plane as a grid of '#' (opaque), '.' (transparent) and '+' (partly).
std::vector<std::string> AlphaGrid(const TPngPicture& png) {
  std::vector<std::string> rows;
  for (int y = 0; y < png.Height(); ++y) {
    std::string row;
    for (int x = 0; x < png.Width(); ++x) row += Alpha(png, x, y) == 255 ? '#' : Alpha(png, x, y) == 0 ? '.' : '+';
    rows.push_back(row);
  }
  return rows;
}

// The cut works on the alpha plane, so one is made once the picture is assigned; the tests count
// on it starting at 255 everywhere.
std::unique_ptr<TPngPicture> OpaquePng(int w, int h) {
  auto png = std::make_unique<TPngPicture>();
  png->AssignHandle(Picture(w, h));
  png->CreateAlpha();
  return png;
}

// The points of the line as the cut walks them, written out.
std::vector<std::pair<int, int>> LinePoints(int x1, int y1, int x2, int y2) {
  std::vector<std::pair<int, int>> points;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Half the longer distance, negative unless dx is the larger. From (2, 3) to (9, 6), dx = 7 and
  // dy = 3 give 3, and the walk is (2, 3), (3, 3), (4, 4), (5, 4), (6, 5), (7, 5), (8, 6), (9, 6).
  int error = (dx > dy ? dx : -dy) / 2;
  for (int x = x1, y = y1;;) {
    points.emplace_back(x, y);
    if (x == x2 && y == y2) return points;
    // Both tests need the error from before the step. In the walk above, old = 3 moves only x at
    // first; the changed value 0 would move y as well.
    const int old = error;
    if (old > -dx) error -= dy, x += sx;
    if (old < dy) error += dx, y += sy;
  }
}

// Works out the cut pixel by pixel: a pixel is expected clear as soon as one line point has it on
// the chosen side in the same column (Above, Below) or row (Left, Right).
TEST(Fracture, CutAlphaAlongLineClearsTheChosenSideAndPaintsTheLine) {
  const struct {
    TCutSide side;
    std::function<bool(int x, int y, int px, int py)> cleared;  // is (x, y) cleared by line point (px, py)
  } cases[] = {
      {TCutSide::Above, [](int x, int y, int px, int py) { return x == px && y < py; }},
      {TCutSide::Below, [](int x, int y, int px, int py) { return x == px && y > py; }},
      {TCutSide::Left, [](int x, int y, int px, int py) { return y == py && x < px; }},
      {TCutSide::Right, [](int x, int y, int px, int py) { return y == py && x > px; }},
  };
  for (const auto& c : cases) {
    // A flat line and a steep one. The steep one puts several points into one column, so with
    // Above or Below a line point can itself be cleared by another.
    for (auto [x1, y1, x2, y2] : {std::tuple{2, 3, 9, 6}, std::tuple{8, 1, 6, 10}}) {
      auto png = OpaquePng(12, 12);
      CutAlphaAlongLine(*png, x1, y1, x2, y2, c.side, 0x0000FF);
      const auto points = LinePoints(x1, y1, x2, y2);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
          bool cleared = false;
          for (auto [px, py] : points) cleared = cleared || c.cleared(x, y, px, py);
          EXPECT_EQ(Alpha(*png, x, y), cleared ? 0 : 255) << int(c.side) << " at " << x << "," << y;
        }
      // The colour is expected at every line point, even at one whose alpha was cleared.
      for (auto [px, py] : points) EXPECT_EQ(png->GetPixels(px, py), 0x0000FFu);
    }
  }
  // Parts outside the picture are skipped.
  auto png = OpaquePng(5, 5);
  // This line is the diagonal y = x + 1. It meets row 0 at x = -1, outside the picture, yet the
  // whole row lies to its right and is cleared. In row 4 it passes x = 3, so (0, 4) on its left
  // stays opaque.
  CutAlphaAlongLine(*png, -3, -2, 8, 9, TCutSide::Right, kNoBorderColor);
  EXPECT_EQ(Alpha(*png, 4, 0), 0);
  EXPECT_EQ(Alpha(*png, 0, 4), 255);
}

TEST(Fracture, PaddingOneGivesStraightEdges) {
  TFracture f;
  InitFracture(f);
  f.Padding = 1;
  f.Shadow = 0;
  f.BorderColor = kNoBorderColor;
  const auto png = ApplyFracture(Picture(5, 3), f);
  // The picture sits at (1, 1); the cut takes the margin and the picture's last pixel.
  EXPECT_EQ(AlphaGrid(*png), (std::vector<std::string>{
                                 ".......",
                                 ".#####.",
                                 ".#####.",
                                 ".####..",
                                 ".......",
                             }));
  // Pixel (1, 1) holds the picture's (0, 0), moved by the padding.
  EXPECT_EQ(png->GetPixels(1, 1), 100u << 16 | 60u << 8 | 40u);
}

TEST(Fracture, TornEdgesStayInTheMarginAndRepeatWithTheSeed) {
  TFracture f;
  InitFracture(f);
  f.Shadow = 0;
  f.BorderColor = 0x0000FF;
  auto run = [&](std::uint32_t seed) {
    // The generator belongs to the thread, so seeding it right before the call fixes the random
    // numbers the edge is made of.
    RandomSource::ForThisThread().Seed(seed);
    return ApplyFracture(Picture(80, 60), f);
  };
  const auto a = run(5), b = run(5), c = run(6);
  std::string bytesA, bytesB, bytesC;
  a->SaveToStream(bytesA);
  b->SaveToStream(bytesB);
  c->SaveToStream(bytesC);
  EXPECT_EQ(bytesA, bytesB);
  EXPECT_NE(bytesA, bytesC);

  // Padding 10: the picture covers 10 ... 89 x 10 ... 69 of a 100 x 80 PNG; the zig-zag lies
  // within 5 pixels of the cut rectangle 15 ... 85 x 15 ... 65.
  ASSERT_EQ(a->Width(), 100);
  ASSERT_EQ(a->Height(), 80);
  int red = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool margin = x < 10 || x >= 90 || y < 10 || y >= 70;
      // The cut rectangle moved inwards by 5. Between this area and the margin the alpha depends
      // on the random edge, so nothing is expected of it there.
      const bool deepInside = x > 20 && x < 80 && y > 20 && y < 60;
      if (margin) {
        EXPECT_EQ(Alpha(*a, x, y), 0) << x << "," << y;
      }
      if (deepInside) {
        EXPECT_EQ(Alpha(*a, x, y), 255) << x << "," << y;
      }
      // The picture cannot add to this count, as its blue is 100 everywhere.
      if (Alpha(*a, x, y) == 255 && a->GetPixels(x, y) == 0x0000FFu) ++red;
    }
  EXPECT_GT(red, 200);  // the cut line runs all round (about 240 pixels)
}

TEST(Fracture, AStepBelowOneAndANegativePaddingAreKeptAtTheirLimits) {
  TFracture f;
  InitFracture(f);
  f.Step = 0;
  f.Padding = -4;
  f.Shadow = 0;
  // The negative padding counts as 0, so the width stays 6; below, a padding of 6 gives 6 + 2 * 6
  // = 18. A step of 0 or -3 must still let the edge be finished.
  const auto png = ApplyFracture(Picture(6, 4), f);
  EXPECT_EQ(png->Width(), 6);
  f.Step = -3;
  f.Padding = 6;
  EXPECT_EQ(ApplyFracture(Picture(6, 4), f)->Width(), 18);
}

TEST(Fracture, AHardShadowFallsInTheMarginRightAndBelow) {
  TFracture f;
  InitFracture(f);
  f.BorderColor = kNoBorderColor;
  f.ShadowBlur = 0;
  const auto png = ApplyDropShadow(Picture(20, 10), f);
  for (int y = 0; y < png->Height(); ++y)
    for (int x = 0; x < png->Width(); ++x) {
      // With the default padding of 10 the result is 40 x 30. The shadow is the picture's
      // rectangle moved by 5 both ways, and where the two overlap the picture wins.
      const bool picture = x >= 10 && x < 30 && y >= 10 && y < 20;
      const bool shadow = !picture && x >= 15 && x < 35 && y >= 15 && y < 25;
      EXPECT_EQ(Alpha(*png, x, y), picture || shadow ? 255 : 0) << x << "," << y;
      if (shadow) {
        EXPECT_EQ(png->GetPixels(x, y), 0u);
      }
    }
  EXPECT_EQ(png->GetPixels(10, 10), 100u << 16 | 60u << 8 | 40u);
}

TEST(Fracture, ABlurredShadowFadesOut) {
  TFracture f;
  InitFracture(f);
  f.BorderColor = kNoBorderColor;
  const auto png = ApplyDropShadow(Picture(20, 10), f);
  // The expected alpha: 255 - the blurred silhouette mask, moved by (5, 5).
  TRawBMP mask;
  mask.SetSize(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (!(x >= 10 && x < 30 && y >= 10 && y < 20)) std::memset(mask.Rows()[29 - y] + 3 * x, 255, 3);
  // The strength has to match the default ShadowBlur used by the call above, or the two blurs
  // differ.
  GaussianBlurFilter(mask, 2);
  bool partial = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x >= 10 && x < 30 && y >= 10 && y < 20) continue;
      int expected = 0;
      if (x >= 5 && y >= 5) {
        // The shadow at (32, 22) comes from mask pixel (27, 17), which is row 29 - 17 = 12 from
        // the bottom.
        const int g = mask.Rows()[29 - (y - 5)][3 * (x - 5)];
        // Nearly white levels count as no shadow: 252 gives an alpha of 3, 253 and above give 0.
        expected = g < 253 ? 255 - g : 0;
      }
      EXPECT_EQ(Alpha(*png, x, y), expected) << x << "," << y;
      partial = partial || (expected > 0 && expected < 255);
    }
  // Makes sure the blur gave levels strictly between 0 and 255; without them the comparison would
  // say nothing about fading.
  EXPECT_TRUE(partial);
}

TEST(Fracture, DropShadowFramesThePictureOnlyWithABorderColour) {
  TFracture f;
  InitFracture(f);
  f.Padding = 3;
  f.Shadow = 0;
  f.BorderColor = 0x00FF00;
  const auto framed = ApplyDropShadow(Picture(4, 2), f);
  // The 4 x 2 picture sits at (3, 3) with a frame one pixel wide around it, corners included, so 6
  // x 4 pixels are opaque.
  EXPECT_EQ(AlphaGrid(*framed), (std::vector<std::string>{
                                    "..........",
                                    "..........",
                                    "..######..",
                                    "..######..",
                                    "..######..",
                                    "..######..",
                                    "..........",
                                    "..........",
                                }));
  for (auto [x, y] : {std::pair{2, 2}, std::pair{7, 2}, std::pair{2, 5}, std::pair{7, 5}, std::pair{4, 2}})
    EXPECT_EQ(framed->GetPixels(x, y), 0x00FF00u) << x << "," << y;
  f.BorderColor = kNoBorderColor;
  const auto plain = ApplyDropShadow(Picture(4, 2), f);
  EXPECT_EQ(AlphaGrid(*plain)[2], "..........");
  EXPECT_EQ(AlphaGrid(*plain)[3], "...####...");
  // Without a frame, the transparent pixel beside the picture holds white.
  EXPECT_EQ(plain->GetPixels(2, 3), 0xFFFFFFu);

  // Padding 0 and no border: the picture whole and opaque, with no room for a shadow.
  f.Padding = 0;
  f.Shadow = 1;
  const auto bare = ApplyDropShadow(Picture(4, 2), f);
  EXPECT_EQ(AlphaGrid(*bare), (std::vector<std::string>{"####", "####"}));
  EXPECT_EQ(bare->GetPixels(3, 1), 100u << 16 | 71u << 8 | 61u);
}

TEST(Fracture, OversizedResultsAreRefused) {
  TFracture f;
  InitFracture(f);
  f.Padding = 40000;
  EXPECT_THROW(ApplyFracture(Picture(4, 4), f), EPNGInvalidNewSize);
  // The padding is still 40000, so even an empty picture would need 80000 pixels a side.
  EXPECT_THROW(ApplyDropShadow(QImage(), f), EPNGInvalidNewSize);
}

// Colour type 0 with 8 bits holds one grey byte per pixel, so a scanline can be indexed by x.
// Levels must lie in 0 ... 255, as the cast drops higher bits.
std::unique_ptr<TPngPicture> GreyMask(int w, int h, const std::function<int(int, int)>& level) {
  auto mask = TPngPicture::CreateBlank(0, 8, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask->Scanline(y)[x] = std::uint8_t(level(x, y));
  return mask;
}

// Whatever the image's format: a palette image too (an 8-bit capture) keeps its colours and
// takes the alpha.
TEST(Fracture, AMaskOfTheImageSizeBecomesItsAlpha) {
  // The mask counts inverted, alpha = 255 - level: black keeps a pixel opaque, white clears it,
  // and 10 gives 245.
  const int levels[] = {255, 0, 128, 10, 200, 254};
  const auto mask = GreyMask(3, 2, [&levels](int x, int y) { return levels[y * 3 + x]; });
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_Indexed8}) {
    SCOPED_TRACE(format);
    const auto png = ApplyTransparencyMask(Picture(3, 2).convertToFormat(format), *mask);
    // Ends the test if there is no alpha plane, since Alpha would then read through a null
    // pointer.
    ASSERT_NE(png->AlphaScanline(0), nullptr);
    const int expected[] = {0, 255, 127, 245, 55, 1};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Alpha(*png, x, y), expected[y * 3 + x]);
    EXPECT_EQ(png->GetPixels(2, 1), 100u << 16 | 71u << 8 | 54u);
  }
}

TEST(Fracture, ASmallerOrColourMaskIsResizedAndTurnedGreyFirst) {
  // A 10 x 10 grey mask on a 200 x 100 image: smooth-resized.
  const auto mask = GreyMask(10, 10, [](int x, int y) { return 25 * x + y; });
  const auto png = ApplyTransparencyMask(Picture(200, 100), *mask);
  // The expected alpha comes from SmoothResize on a bitmap whose three channels all hold the grey
  // level. The largest level, 25 * 9 + 9 = 234, still fits a byte.
  TRawBMP small, large;
  small.SetSize(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) std::memset(small.Rows()[9 - y] + 3 * x, 25 * x + y, 3);
  large.SetSize(200, 100);
  small.SmoothResize(large);
  for (int y = 0; y < 100; y += 7)
    for (int x = 0; x < 200; x += 3) ASSERT_EQ(Alpha(*png, x, y), 255 - large.Rows()[99 - y][3 * x]) << x << "," << y;

  // An RGB mask of grey colours counts by its grey.
  QImage rgb(2, 1, QImage::Format_RGB32);
  rgb.setPixel(0, 0, qRgb(30, 30, 30));
  rgb.setPixel(1, 0, qRgb(250, 250, 250));
  TPngPicture colourMask;
  colourMask.AssignHandle(rgb);
  const auto fromRgb = ApplyTransparencyMask(Picture(2, 1), colourMask);
  EXPECT_EQ(Alpha(*fromRgb, 0, 0), 225);
  EXPECT_EQ(Alpha(*fromRgb, 1, 0), 5);
}

}  // namespace
}  // namespace ravelo
