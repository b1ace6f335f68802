/*
 * Computes the expected result of each picture filter a second time, in plain integer or float
 * arithmetic on a model picture, and compares pixels. A typical test makes a gradient model,
 * writes it to a bitmap, runs the filter there and reads the bitmap back for the comparison. The
 * expectations differ by kind: a function of one pixel, a source position, a neighbourhood read
 * while it is rewritten, or a bilinear sample at a turned or warped point. Filters that draw
 * random numbers share a generator with the tests, so it is seeded again before each side draws.
 * The last part runs the 8-bit overloads on indexed pictures, partly against the 24-bit ones and
 * partly against direct formulas.
 */
#include "imaging/Effectfilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>
#include <vector>

#include "foundation/Random.h"
#include "tests/imaging/PixelModel.h"

namespace ravelo {
namespace {

using test::FromBitmap;
using test::GradientModel;
using test::MakeGradient;
using test::Model;
using test::Rgb;
using test::SamePixels;
using test::ToBitmap;

// The parameter is 64 bits wide so that a large sum or product is clamped before it is narrowed to
// int.
int Clamp(long long v) { return static_cast<int>(std::clamp<long long>(v, 0, 255)); }
// std::clamp needs its lower bound to be no greater than its upper, so high must not be negative.
// Callers pass the last column or row, which means that the picture needs at least one pixel each
// way.
int ClampTo(long long v, int high) { return static_cast<int>(std::clamp<long long>(v, 0, high)); }
// The % operator keeps the sign of its left side, so a second step brings the result into 0 to n -
// 1: Mod(-2, 7) is (-2 + 7) % 7 = 5.
int Mod(int a, int n) { return ((a % n) + n) % n; }

// The filter runs on a fresh bitmap, so source stays unchanged and the caller can still derive the
// expected picture from it.
Model Apply(const Model& source, const std::function<void(TRawBMP&)>& filter) {
  TRawBMP bmp;
  ToBitmap(source, bmp);
  filter(bmp);
  return FromBitmap(bmp);
}

// Filters that map every pixel on its own: the expected pixel is a function of the old one.
TEST(EffectFilters, PerPixelFiltersFollowTheirFormula) {
  // Lifts a function of one value to a whole pixel, for filters that treat the three channels
  // alike.
  const auto channelwise = [](std::function<int(int)> f) {
    return [f](Rgb p) { return Rgb{f(p[0]), f(p[1]), f(p[2])}; };
  };
  // The distance from 128, scaled by a / 256, is added to values from 127 up and taken from lower
  // ones. A negative a makes d negative and pulls values inwards: with a = -60, 64 gives d = -15
  // and becomes 79.
  const auto contrast = [](int a) {
    return [a](int v) { long long d = 1LL * a * std::abs(128 - v) / 256; return v < 127 ? Clamp(v - d) : Clamp(v + d); };
  };
  // Blends each channel with the pixel's grey level k, where a / 256 is the share of the old
  // value. At 256 g is 0 and the pixel comes back unchanged, at 0 only k is left, and above 256 g
  // is zero or negative, so the channels move apart and need the clamp.
  const auto saturation = [](int a) {
    return [a](Rgb p) {
      auto alpha = [a](int v) { return (1LL * v * std::max(a, 0)) >> 8; };
      const int k = (p[0] + p[1] + p[2]) / 3;
      const long long g = k - alpha(k);
      return Rgb{Clamp(g + alpha(p[0])), Clamp(g + alpha(p[1])), Clamp(g + alpha(p[2]))};
    };
  };
  // Integer division drops the remainder: channels 10, 20 and 25 add up to 55 and give 18.
  const auto grey = [](Rgb p) { int g = (p[0] + p[1] + p[2]) / 3; return Rgb{g, g, g}; };
  // Channel 0 of the model takes the third amount of AdjustRgb and channel 2 the first, so the
  // model holds blue first. The INT_MAX and INT_MIN rows need sums that saturate and do not wrap
  // around. The last four rows use the neutral amount of their filter, where rounding must not
  // alter a single value.
  struct Case {
    const char* name;
    std::function<void(TRawBMP&)> filter;
    std::function<Rgb(Rgb)> expected;
  } cases[] = {
      {"rgb", [](TRawBMP& b) { AdjustRgb(b, 10, -20, 300); },
       [](Rgb p) { return Rgb{Clamp(p[0] + 300), Clamp(p[1] - 20), Clamp(p[2] + 10)}; }},
      {"rgb huge", [](TRawBMP& b) { AdjustRgb(b, INT_MAX, INT_MIN, 0); }, [](Rgb p) { return Rgb{p[0], 0, 255}; }},
      {"contrast 128", [](TRawBMP& b) { AdjustContrast(b, 128); }, channelwise(contrast(128))},
      {"contrast -60", [](TRawBMP& b) { AdjustContrast(b, -60); }, channelwise(contrast(-60))},
      {"lightness -100", [](TRawBMP& b) { AdjustLightness(b, -100); },
       channelwise([](int v) { return Clamp(v - ((v * 100) >> 8)); })},
      {"lightness 77", [](TRawBMP& b) { AdjustLightness(b, 77); },
       channelwise([](int v) { return Clamp(v + (((255 - v) * 77) >> 8)); })},
      {"lightness INT_MIN", [](TRawBMP& b) { AdjustLightness(b, INT_MIN); }, [](Rgb) { return Rgb{0, 0, 0}; }},
      {"saturation 100", [](TRawBMP& b) { AdjustSaturation(b, 100); }, saturation(100)},
      {"saturation 400", [](TRawBMP& b) { AdjustSaturation(b, 400); }, saturation(400)},
      {"saturation 0 is grey", [](TRawBMP& b) { AdjustSaturation(b, 0); }, grey},
      {"negative saturation counts as 0", [](TRawBMP& b) { AdjustSaturation(b, -5); }, grey},
      {"grayscale", [](TRawBMP& b) { GrayscaleFilter(b); }, grey},
      {"invert", [](TRawBMP& b) { InvertFilter(b); }, channelwise([](int v) { return 255 - v; })},
      {"contrast 0", [](TRawBMP& b) { AdjustContrast(b, 0); }, [](Rgb p) { return p; }},
      {"rgb 0", [](TRawBMP& b) { AdjustRgb(b, 0, 0, 0); }, [](Rgb p) { return p; }},
      {"lightness 0", [](TRawBMP& b) { AdjustLightness(b, 0); }, [](Rgb p) { return p; }},
      {"saturation 256", [](TRawBMP& b) { AdjustSaturation(b, 256); }, [](Rgb p) { return p; }},
  };
  const Model source = GradientModel(7, 5);
  for (const Case& c : cases) {
    Model expected = source;
    for (Rgb& p : expected.px) p = c.expected(p);
    EXPECT_TRUE(SamePixels(expected, Apply(source, c.filter))) << c.name;
  }
}

// Checks the contrast formula with literal numbers, independent of the lambda used above: 64 lies
// 64 below 128, and 64 * 128 / 256 = 32 is the step down to 32. The same step takes 192 up to 224.
TEST(EffectFilters, ContrastPushesValuesAwayFromTheMiddle) {
  Model m(3, 1);
  m.at(0, 0) = {64, 64, 64};
  m.at(1, 0) = {192, 192, 192};
  m.at(2, 0) = {128, 128, 128};
  const Model out = Apply(m, [](TRawBMP& b) { AdjustContrast(b, 128); });
  EXPECT_EQ(out.at(0, 0), (Rgb{32, 32, 32}));
  EXPECT_EQ(out.at(1, 0), (Rgb{224, 224, 224}));
  EXPECT_EQ(out.at(2, 0), (Rgb{128, 128, 128}));
}

// Filters that move pixels: the expected pixel (x, y) is the source pixel at where(x, y).
TEST(EffectFilters, MovingFiltersTakeTheRightSourcePixel) {
  // Both are constants known at compile time, which lets the lambdas below read them without a
  // capture. Because the sides differ, a filter that mixes up width and height gives a wrong
  // picture.
  const int w = 7, h = 5;
  // The mapping runs from target to source, so its sign is opposite to the shift: after HShift by
  // 2, row 0 comes from row Mod(-2, 5) = 3. HShift moves along y and VShift along x. For INT_MIN
  // the amount is reduced first, to 5 for width 7, because x - INT_MIN would overflow an int.
  struct Case {
    const char* name;
    std::function<void(TRawBMP&)> filter;
    std::function<std::pair<int, int>(int, int)> where;
  } cases[] = {
      {"flip", [](TRawBMP& b) { FlipFilter(b); }, [](int x, int y) { return std::pair{w - 1 - x, y}; }},
      {"flop", [](TRawBMP& b) { FlopFilter(b); }, [](int x, int y) { return std::pair{x, h - 1 - y}; }},
      {"two flops", [](TRawBMP& b) { FlopFilter(b), FlopFilter(b); }, [](int x, int y) { return std::pair{x, y}; }},
      {"hshift 2", [](TRawBMP& b) { HShiftFilter(b, 2); }, [](int x, int y) { return std::pair{x, Mod(y - 2, h)}; }},
      {"hshift height + 1", [](TRawBMP& b) { HShiftFilter(b, h + 1); },
       [](int x, int y) { return std::pair{x, Mod(y - 1, h)}; }},
      {"hshift -1", [](TRawBMP& b) { HShiftFilter(b, -1); }, [](int x, int y) { return std::pair{x, Mod(y + 1, h)}; }},
      {"hshift height", [](TRawBMP& b) { HShiftFilter(b, h); }, [](int x, int y) { return std::pair{x, y}; }},
      {"vshift 3", [](TRawBMP& b) { VShiftFilter(b, 3); }, [](int x, int y) { return std::pair{Mod(x - 3, w), y}; }},
      {"vshift -2", [](TRawBMP& b) { VShiftFilter(b, -2); }, [](int x, int y) { return std::pair{Mod(x + 2, w), y}; }},
      {"vshift width", [](TRawBMP& b) { VShiftFilter(b, w); }, [](int x, int y) { return std::pair{x, y}; }},
      {"vshift INT_MIN", [](TRawBMP& b) { VShiftFilter(b, INT_MIN); },
       [](int x, int y) { return std::pair{Mod(x - Mod(INT_MIN, w), w), y}; }},
      {"mosaic 3x2", [](TRawBMP& b) { MosaicFilter(b, 3, 2); },
       [](int x, int y) { return std::pair{std::min(x / 3 * 3 + 2, w - 1), std::min(y / 2 * 2 + 1, h - 1)}; }},
      {"mosaic 0", [](TRawBMP& b) { MosaicFilter(b, 0, 4); }, [](int x, int y) { return std::pair{x, y}; }},
      {"mosaic larger than the picture", [](TRawBMP& b) { MosaicFilter(b, INT_MAX, INT_MAX); },
       [](int, int) { return std::pair{w - 1, h - 1}; }},
  };
  const Model source = GradientModel(w, h);
  for (const Case& c : cases) {
    Model expected(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto [sx, sy] = c.where(x, y);
        expected.at(x, y) = source.at(sx, sy);
      }
    EXPECT_TRUE(SamePixels(expected, Apply(source, c.filter))) << c.name;
  }
}

TEST(EffectFilters, MosaicBlocksOfTenPixelsAreFourFourAndTwo) {
  const Model out = Apply(GradientModel(10, 10), [](TRawBMP& b) { MosaicFilter(b, 4, 4); });
  const Model source = GradientModel(10, 10);
  // Blocks start at 0, 4 and 8; each takes the pixel 2 into it, the last one clamped to 9.
  const int sample[] = {2, 2, 2, 2, 6, 6, 6, 6, 9, 9};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(out.at(x, y), source.at(sample[x], sample[y])) << x << "," << y;
}

// With a single column the mirror position w - 1 - x is x itself.
TEST(EffectFilters, FlipOfOneColumnChangesNothing) {
  const Model source = GradientModel(1, 4);
  EXPECT_TRUE(SamePixels(source, Apply(source, [](TRawBMP& b) { FlipFilter(b); })));
}

// In-place neighbourhood filters, modelled in place in the same order.
Model SplitBlurModel(Model m, int a) {
  // m is a copy that is read while it is being rewritten. Samples above, or to the left in the
  // same row, are already blurred and later ones are still original, so another loop order would
  // give a different picture.
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      // Corners outside the picture move to its edge. With a = 3 in a 7 by 5 picture, the pixel
      // (1, 1) reads rows 4 and 0 and columns 4 and 0.
      const int y1 = ClampTo(y + a, m.h - 1), y2 = ClampTo(y - a, m.h - 1);
      const int x1 = ClampTo(x + a, m.w - 1), x2 = ClampTo(x - a, m.w - 1);
      // The shift rounds the average down: 10, 10, 10 and 13 add up to 43 and give 10.
      for (int c = 0; c < 3; ++c)
        m.at(x, y)[c] = (m.at(x1, y1)[c] + m.at(x1, y2)[c] + m.at(x2, y1)[c] + m.at(x2, y2)[c]) >> 2;
    }
  return m;
}

// Works on its own copy in row order like the blur model, so neighbours visited earlier are
// already sharpened when they are read.
Model SharpenModel(Model m, int a) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      for (int c = 0; c < 3; ++c) {
        int others = 0;
        // An offset counts even if clamping brings it back to the pixel itself, so there are eight
        // terms at the edges too. At (0, 0) with a = 1, three of the eight are the pixel (0, 0).
        for (int dy : {-a, 0, a})
          for (int dx : {-a, 0, a})
            if (dx || dy) others += m.at(ClampTo(x + dx, m.w - 1), ClampTo(y + dy, m.h - 1))[c];
        // The weights are 256 and eight times -16, which add up to the divisor 128, so a flat area
        // keeps its value. A pixel of 100 among neighbours of 90 gives (25600 - 11520) / 128 =
        // 110.
        m.at(x, y)[c] = Clamp((256 * m.at(x, y)[c] - 16 * others) / 128);
      }
  return m;
}

// Reads come from src and not from m, so here the loop order has no influence on the result.
Model EmbossModel(const Model& src) {
  Model m = src;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      // Rows up to h - 3 use the neighbour one row on and one column on, held at the last column.
      // The last two rows share one fixed pixel, column 1 of the last row, which exists only if
      // the picture has two columns.
      const Rgb n = y <= m.h - 3 ? src.at(std::min(x + 1, m.w - 1), y + 1) : src.at(1, m.h - 1);
      // Averages the pixel with the inverted neighbour. Where both are equal the sum is 255 and
      // the result 127, whatever the colour was.
      for (int c = 0; c < 3; ++c) m.at(x, y)[c] = ((255 - n[c]) + src.at(x, y)[c]) >> 1;
    }
  return m;
}

TEST(EffectFilters, NeighbourhoodFiltersFollowTheirFormula) {
  const Model source = GradientModel(7, 5);
  EXPECT_TRUE(SamePixels(SplitBlurModel(source, 1), Apply(source, [](TRawBMP& b) { SplitBlurFilter(b, 1); })));
  EXPECT_TRUE(SamePixels(SplitBlurModel(source, 3), Apply(source, [](TRawBMP& b) { SplitBlurFilter(b, 3); })));
  // The Gaussian blur of amount n equals split blurs of 1, 2 and so on up to n, each run on the
  // result of the one before. Amount 0 therefore makes no pass and leaves the picture as it was.
  EXPECT_TRUE(SamePixels(SplitBlurModel(SplitBlurModel(SplitBlurModel(source, 1), 2), 3),
                         Apply(source, [](TRawBMP& b) { GaussianBlurFilter(b, 3); })));
  EXPECT_TRUE(SamePixels(source, Apply(source, [](TRawBMP& b) { GaussianBlurFilter(b, 0); })));
  EXPECT_TRUE(SamePixels(SharpenModel(source, 1), Apply(source, [](TRawBMP& b) { SharpenFilter(b, 1); })));
  EXPECT_TRUE(SamePixels(SharpenModel(source, 2), Apply(source, [](TRawBMP& b) { SharpenFilter(b, 2); })));
  EXPECT_TRUE(SamePixels(EmbossModel(source), Apply(source, [](TRawBMP& b) { EmbossFilter(b); })));
}

// Equal inputs must come back exactly: four times 90 shifted right by 2 is 90, and sharpening
// gives (256 - 128) * 90 / 128 = 90. A wrong weight or a sample from outside the picture would
// show as a changed colour.
TEST(EffectFilters, FlatAreasStayFlat) {
  Model flat(6, 4);
  for (Rgb& p : flat.px) p = {90, 140, 210};
  EXPECT_TRUE(SamePixels(flat, Apply(flat, [](TRawBMP& b) { SplitBlurFilter(b, 2); })));
  EXPECT_TRUE(SamePixels(flat, Apply(flat, [](TRawBMP& b) { SharpenFilter(b, 3); })));
}

TEST(EffectFilters, EmbossLeavesPicturesNarrowerOrLowerThanTwoPixels) {
  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
    const Model source = GradientModel(w, h);
    EXPECT_TRUE(SamePixels(source, Apply(source, [](TRawBMP& b) { EmbossFilter(b); }))) << w << "x" << h;
  }
}

// The target pixel (0, 0) takes the source pixel (0, 4), and (4, 0) takes (0, 0).
TEST(EffectFilters, RotateNinetyDegreesTurnsTheGrid) {
  const Model source = GradientModel(5, 5);
  TRawBMP src, dst;
  ToBitmap(source, src);
  // The rotation fills the target at the size it already has, so the size must be set before the
  // call.
  dst.SetSize(5, 5);
  RotateFilter(src, dst, 2, 2, 90);
  Model expected(5, 5);
  for (int r = 0; r < 5; ++r)
    for (int x = 0; x < 5; ++x) expected.at(x, r) = source.at(r, 4 - x);
  EXPECT_TRUE(SamePixels(expected, FromBitmap(dst)));
}

TEST(EffectFilters, RotateAtZeroCopiesAndRepeatsTheSourceOutsideIt) {
  const Model source = GradientModel(5, 5);
  TRawBMP src, same, wide;
  ToBitmap(source, src);
  same.SetSize(5, 5);
  RotateFilter(src, same, 2, 2, 0);
  EXPECT_TRUE(SamePixels(source, FromBitmap(same)));
  SmoothRotateFilter(src, same, 2, 2, 0);
  EXPECT_TRUE(SamePixels(source, FromBitmap(same)));

  // A wider target centres the source; columns beyond it wrap (negative coordinates count
  // n - ((-i) mod n) - 1), so no background appears.
  wide.SetSize(9, 5);
  RotateFilter(src, wide, 2, 2, 0);
  // The source starts at (9 - 5) / 2 = 2, so target columns 0 and 1 are source columns -2 and -1.
  // The wrap rule gives 5 - 2 - 1 = 2 and 5 - 1 - 1 = 3, so the column left of the edge is 3 and
  // not 4. On the right, 5 and 6 become 0 and 1.
  const int column[] = {2, 3, 0, 1, 2, 3, 4, 0, 1};
  Model expected(9, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) expected.at(x, y) = source.at(column[x], y);
  EXPECT_TRUE(SamePixels(expected, FromBitmap(wide)));
}

// The bilinear sampling shared by SmoothRotate, FishEye and Twist, written out.
int WrapModel(long long i, int n) { return i < 0 ? int(n - ((-i) % n) - 1) : i > n - 1 ? int(i % n) : int(i); }

// Column u and row v are resolved independently into two indexes and two weights each, and the
// four pixels where they cross are blended by the products of the weights.
Rgb BilinearModel(const Model& src, float u, float v) {
  // The two weights add up to 1 for either sign of t. The index is cut towards zero, so a negative
  // t needs its own weights: -1.25 with n = 5 cuts to -1, which wraps to index 3 with weight 0.25,
  // and index 4 gets 0.75.
  auto axis = [](float t, int n, int& i0, int& i1, float& w0, float& w1) {
    const float tr = std::trunc(t);
    if (t >= 0) {
      w0 = 1 - (t - tr), w1 = t - tr;
    } else {
      w0 = tr - t, w1 = 1 - (tr - t);
    }
    i0 = WrapModel(static_cast<long long>(tr), n);
    // The second sample follows the wrapped index, so after the last column or row comes the
    // first.
    i1 = i0 + 1 < n ? i0 + 1 : 0;
  };
  int c0, c1, r0, r1;
  float wc0, wc1, wr0, wr1;
  axis(u, src.w, c0, c1, wc0, wc1);
  axis(v, src.h, r0, r1, wr0, wr1);
  Rgb out;
  // lrint rounds to nearest, where a cast alone would cut the fraction off. The grouping of the
  // float products matters too, since another order can move a sum across a rounding limit.
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<int>(std::lrint(src.at(c0, r0)[c] * (wc0 * wr0) + src.at(c1, r0)[c] * (wc1 * wr0) +
                                         src.at(c0, r1)[c] * (wc0 * wr1) + src.at(c1, r1)[c] * (wc1 * wr1)));
  return out;
}

TEST(EffectFilters, BilinearFiltersSampleWhereTheirFormulaPoints) {
  const Model source = GradientModel(7, 5);
  TRawBMP src, dst;
  ToBitmap(source, src);

  {  // SmoothRotate by 30 degrees about (3, 2).
    dst.SetSize(7, 5);
    SmoothRotateFilter(src, dst, 3, 2, 30);
    // The angle is negated because the loop goes from target to source: each target pixel is
    // turned back to find where its colour comes from.
    const float th = -30.0f * std::numbers::pi_v<float> / 180.0f, s = std::sin(th), c = std::cos(th);
    Model expected(7, 5);
    for (int r = 0; r < 5; ++r)
      for (int x = 0; x < 7; ++x) {
        const float dx = x - 3.0f, dr = r - 2.0f;
        expected.at(x, r) = BilinearModel(source, dx * c + 3 - dr * s, dx * s + 2 + dr * c);
      }
    EXPECT_TRUE(SamePixels(expected, FromBitmap(dst))) << "smooth rotate";
  }
  {  // FishEye with amount 1: radius 7 covers the picture.
    FishEyeFilter(src, dst, 1);
    Model expected(7, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        // The fish eye measures from w / 2 and h / 2, here 3.5 and 2.5, while the twist below uses
        // (w - 1) / 2 and (h - 1) / 2. With these halves d is never 0, so the division by d needs
        // no special case.
        const float dx = x - 3.5f, dy = y - 2.5f, d = std::sqrt(dx * dx + dy * dy), R = 7;
        // k is the distance of the sample from the centre. It is smaller than d up to half the
        // radius, which enlarges the middle, and larger beyond that. For pixel (3, 2) d is about
        // 0.71 and k about 0.39.
        const float k = (1 / (1 - d / R) - 1) * (R / 2);
        expected.at(x, y) = BilinearModel(source, 3.5f + dx * k / d, 2.5f + dy * k / d);
      }
    EXPECT_TRUE(SamePixels(expected, FromBitmap(dst))) << "fish eye";
  }
  // A negative amount reverses the sign of the part of the turn that depends on the radius.
  for (int amount : {1, 3, -2}) {  // Twist
    TwistFilter(src, dst, amount);
    Model expected(7, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const float dx = x - 3.0f, dy = y - 2.0f, r = std::sqrt(dx * dx + dy * dy);
        float u = 3, v = 2;
        // The centre pixel has no direction, so it samples itself.
        if (r != 0) {
          // The turn is a quarter circle less r / amount radians, so it changes with the distance:
          // for amount 3 and r = 3 it is about 1.57 - 1 = 0.57. The twist model relies on the
          // helper for the starting angle.
          const float th = TwistAngleHelper(dx, dy) - r / amount - (-std::numbers::pi_v<float> / 2);
          u = 3 + r * std::cos(th), v = 2 + r * std::sin(th);
        }
        expected.at(x, y) = BilinearModel(source, u, v);
      }
    EXPECT_TRUE(SamePixels(expected, FromBitmap(dst))) << "twist " << amount;
  }
}

// The range runs from -pi / 2 to 3 pi / 2 and differs from that of atan2: (-1, -1) gives 5 pi / 4
// and not -3 pi / 4. The origin has the defined value -pi / 2.
TEST(EffectFilters, TwistAngleHelperCoversTheFourQuadrants) {
  const float pi = std::numbers::pi_v<float>;
  EXPECT_FLOAT_EQ(TwistAngleHelper(0, 2), pi / 2);
  EXPECT_FLOAT_EQ(TwistAngleHelper(0, -2), -pi / 2);
  EXPECT_FLOAT_EQ(TwistAngleHelper(0, 0), -pi / 2);
  EXPECT_FLOAT_EQ(TwistAngleHelper(1, 1), pi / 4);
  EXPECT_FLOAT_EQ(TwistAngleHelper(-1, 1), 3 * pi / 4);
  EXPECT_FLOAT_EQ(TwistAngleHelper(-1, -1), 5 * pi / 4);
}

// With even sides the centre (3, 2) falls exactly on a pixel, where d is 0 and the formula would
// divide zero by zero. The pixel must come from the source instead.
TEST(EffectFilters, FishEyeKeepsTheCentreOfAnEvenPicture) {
  const Model source = GradientModel(6, 4);
  TRawBMP src, dst;
  ToBitmap(source, src);
  FishEyeFilter(src, dst, 1);
  EXPECT_EQ(FromBitmap(dst).at(3, 2), source.at(3, 2));
}

TEST(EffectFilters, DegenerateAmountsCopyTheSource) {
  // A tall, narrow picture puts most pixels at or beyond the fish-eye radius (2 pixels);
  // amount 0 has no radius at all; Twist 0 has no turn.
  const Model source = GradientModel(2, 40);
  TRawBMP src;
  ToBitmap(source, src);
  for (double amount : {0.0, -1.0}) {
    // The target is new and gets no size here, so the fish eye has to size it itself, unlike the
    // rotations.
    TRawBMP dst;
    FishEyeFilter(src, dst, amount);
    EXPECT_TRUE(SamePixels(source, FromBitmap(dst))) << "fish eye " << amount;
  }
  TRawBMP dst;
  FishEyeFilter(src, dst, 1);
  const Model out = FromBitmap(dst);
  for (int y = 0; y < 40; ++y) {
    // The centre is (1, 20), so in column 0 these rows lie at least the square root of 5 away,
    // beyond the radius of 2. The three rows in between are bent and are left out of the check.
    if (std::abs(y - 20) >= 2) {
      EXPECT_EQ(out.at(0, y), source.at(0, y)) << y;
    }
  }
  TwistFilter(src, dst, 0);
  EXPECT_TRUE(SamePixels(source, FromBitmap(dst)));
}

TEST(EffectFilters, TwistStaysInsideAPictureWhoseDiagonalRoundsPastItsWidth) {
  // 10 x 5: the diagonal 9.85 rounds to 10, one column past the last.
  const Model source = GradientModel(10, 5);
  TRawBMP src, dst;
  ToBitmap(source, src);
  TwistFilter(src, dst, 2);
  const Model out = FromBitmap(dst);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) {
      // The centre column is 4.5, so dx is never 0 and the case r = 0 cannot occur here.
      const float dx = x - 4.5f, dy = y - 2.0f, r = std::sqrt(dx * dx + dy * dy);
      const float th = TwistAngleHelper(dx, dy) - r / 2 + std::numbers::pi_v<float> / 2;
      EXPECT_EQ(out.at(x, y), BilinearModel(source, 4.5f + r * std::cos(th), 2 + r * std::sin(th))) << x << "," << y;
    }
}

// In place the picture is remapped as by one pass in row order: each sample reads the pixels
// rewritten before it and the original ones after it.
TEST(EffectFilters, TwistInPlaceReadsThePixelsRewrittenBeforeEachSample) {
  // The even width of 10 has no pixel on the centre, while the two odd sizes have one and reach
  // the r = 0 branch. The amounts cover both directions.
  for (const auto& [w, h, amount] : {std::tuple{10, 5, 2}, std::tuple{23, 17, 3}, std::tuple{31, 9, -1}}) {
    Model expected = GradientModel(w, h);
    TRawBMP picture;
    ToBitmap(expected, picture);
    TwistFilter(picture, picture, amount);
    const float cx = (w - 1) / 2.0f, cy = (h - 1) / 2.0f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
        float u = cx, v = cy;
        if (r != 0) {
          const float th = TwistAngleHelper(dx, dy) - r / amount + std::numbers::pi_v<float> / 2;
          u = cx + r * std::cos(th), v = cy + r * std::sin(th);
        }
        // The model samples the same picture that it writes, which reproduces the mix of new and
        // old pixels. Reading from an untouched copy would describe the two-bitmap call instead.
        expected.at(x, y) = BilinearModel(expected, u, v);
      }
    EXPECT_TRUE(SamePixels(expected, FromBitmap(picture))) << w << "x" << h << " twist " << amount;
  }
}

// The sine and cosine of such an angle are NaN, which cannot be turned into a pixel position, so
// the expected result is a plain copy.
TEST(EffectFilters, NonFiniteAnglesCopyTheSource) {
  const Model source = GradientModel(7, 5);
  TRawBMP src, dst;
  ToBitmap(source, src);
  dst.SetSize(7, 5);
  for (double angle : {NAN, INFINITY}) {
    SmoothRotateFilter(src, dst, 3, 2, angle);
    EXPECT_TRUE(SamePixels(source, FromBitmap(dst)));
    RotateFilter(src, dst, 3, 2, angle);
    EXPECT_TRUE(SamePixels(source, FromBitmap(dst)));
  }
}

TEST(EffectFilters, SeededRandomFiltersAreReproducible) {
  const Model source = GradientModel(7, 5);
  // The generator belongs to the thread, so the test and the filters it calls draw from the same
  // sequence. Seeding again before the filter replays the numbers that the model has used up.
  auto& random = RandomSource::ForThisThread();

  random.Seed(42);
  Model colour = source;
  // Colour noise takes one draw for each channel, in channel order, and subtracts half the amount.
  // One draw more or less would shift the numbers for the rest of the picture.
  for (Rgb& p : colour.px)
    for (int& c : p) c = Clamp(random.Below(40) + c - 20);
  random.Seed(42);
  EXPECT_TRUE(SamePixels(colour, Apply(source, [](TRawBMP& b) { ColorNoiseFilter(b, 40); }))) << "colour noise";

  random.Seed(7);
  Model mono = source;
  for (Rgb& p : mono.px) {
    // A single draw serves the three channels, so the offset is the same for each and differs only
    // where a channel is clamped. Half of 31 is rounded down to 15.
    const int n = random.Below(31) - 15;
    for (int& c : p) c = Clamp(c + n);
  }
  random.Seed(7);
  EXPECT_TRUE(SamePixels(mono, Apply(source, [](TRawBMP& b) { MonoNoiseFilter(b, 31); }))) << "mono noise";

  random.Seed(3);
  Model spray(7, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 7; ++j) {
      // Three draws per pixel in a fixed order: reach, column, row. They stand in separate
      // statements because C++ leaves the evaluation order within one sum open. With r = 0 both
      // later draws still take place, as Below(0).
      const int r = random.Below(3);
      const int x = ClampTo(r + j - random.Below(2 * r), 6);
      const int y = ClampTo(r + i - random.Below(2 * r), 4);
      spray.at(j, i) = source.at(x, y);
    }
  random.Seed(3);
  TRawBMP src, dst;
  ToBitmap(source, src);
  SprayFilter(src, dst, 3);
  EXPECT_TRUE(SamePixels(spray, FromBitmap(dst))) << "spray";

  // In place only repeatability is checked, by two runs with the same seed. The model above reads
  // an untouched source and would not describe this call.
  random.Seed(3);
  Model again = Apply(source, [](TRawBMP& b) { SprayFilter(b, b, 3); });
  random.Seed(3);
  EXPECT_EQ(again, Apply(source, [](TRawBMP& b) { SprayFilter(b, b, 3); }));
}

// INT_MIN has no positive counterpart in an int, and adding INT_MAX to a coordinate overflows, so
// the filters must limit or widen such amounts before they calculate.
TEST(EffectFilters, ExtremeAmountsAndEmptyPicturesAreSafe) {
  const Model source = GradientModel(7, 5);
  const std::function<void(TRawBMP&)> filters[] = {
      [](TRawBMP& b) { SplitBlurFilter(b, INT_MAX); }, [](TRawBMP& b) { SharpenFilter(b, INT_MIN); },
      [](TRawBMP& b) { SprayFilter(b, b, INT_MAX); },  [](TRawBMP& b) { ColorNoiseFilter(b, INT_MAX); },
      [](TRawBMP& b) { MonoNoiseFilter(b, INT_MIN); }, [](TRawBMP& b) { HShiftFilter(b, INT_MIN); },
      [](TRawBMP& b) { TwistFilter(b, b, INT_MIN); },  [](TRawBMP& b) { FishEyeFilter(b, b, 1e30); },
      [](TRawBMP& b) { RotateFilter(b, b, INT_MAX, INT_MIN, 1e9); },
      [](TRawBMP& b) { SmoothRotateFilter(b, b, INT_MAX, INT_MIN, 1e9); },
  };
  for (const auto& filter : filters) {
    // The result is ignored: for these amounts the test asks only that the call returns.
    Apply(source, filter);
    // A bitmap that was never given a size has no rows to read, and it must still have width 0
    // after the filter.
    TRawBMP empty;
    filter(empty);
    EXPECT_EQ(empty.Width(), 0);
  }
}

}  // namespace
}  // namespace ravelo

namespace ravelo {
namespace {

using test::CopyBitmap;

constexpr int kW8 = 11, kH8 = 7;

// Index (37x + 11y) mod 256 at column x, row y, over a table whose entry i is red i, green
// 255 - i, blue i / 2.
void MakeIndexed(TRaw256& bitmap) {
  bitmap.SetSize(kW8, kH8);
  // The value reaches 37 * 10 + 11 * 6 = 436 in the last corner, so the remainder is needed to fit
  // a byte; that corner holds 180.
  for (int y = 0; y < kH8; ++y)
    for (int x = 0; x < kW8; ++x) bitmap.Rows()[y][x] = static_cast<std::uint8_t>((37 * x + 11 * y) % 256);
  // A table entry packs red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Entry 100 has
  // red 100, green 155 and blue 50.
  for (std::uint32_t i = 0; i < 256; ++i) bitmap.Colors()[i] = i << 16 | (255 - i) << 8 | i / 2;
}

// Lists the indexes row by row, the same order as GreyLevels, so that the two vectors can be
// compared element by element.
std::vector<int> Indexes(const TRaw256& bitmap) {
  std::vector<int> indexes;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) indexes.push_back(bitmap.Rows()[y][x]);
  return indexes;
}

// The indexes as a grey 24-bit picture; read back, every pixel must still be grey.
void ToGrey(const TRaw256& indexed, TRawBMP& grey) {
  grey.SetSize(indexed.Width(), indexed.Height());
  for (int y = 0; y < indexed.Height(); ++y)
    for (int x = 0; x < indexed.Width(); ++x) std::fill_n(grey.Rows()[y] + 3 * x, 3, indexed.Rows()[y][x]);
}

std::vector<int> GreyLevels(const TRawBMP& grey) {
  std::vector<int> levels;
  for (int y = 0; y < grey.Height(); ++y)
    for (int x = 0; x < grey.Width(); ++x) {
      const std::uint8_t* p = grey.Rows()[y] + 3 * x;
      // A failure is recorded and the loop goes on, so one run reports each pixel that lost its
      // grey. Channel 0 then stands for the whole pixel.
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      levels.push_back(p[0]);
    }
  return levels;
}

// The filters that work on the index bytes as single-channel pixels give the indexes what the
// 24-bit filter gives the channels of a grey picture of them, random draws included, and
// leave the colour table alone.
TEST(EffectFilters, OnEightBitsTheFiltersWorkOnTheIndexesAsOneChannel) {
  // Each row pairs the 8-bit call with the 24-bit call that must give the same numbers. Saturation
  // is left to the next test, because its 8-bit result does not follow the 24-bit formula.
  const struct {
    const char* name;
    std::function<void(TRaw256&)> eight;
    std::function<void(TRawBMP&)> grey;
  } cases[] = {
      {"invert", [](TRaw256& b) { InvertFilter(b); }, [](TRawBMP& b) { InvertFilter(b); }},
      {"flip", [](TRaw256& b) { FlipFilter(b); }, [](TRawBMP& b) { FlipFilter(b); }},
      {"flop", [](TRaw256& b) { FlopFilter(b); }, [](TRawBMP& b) { FlopFilter(b); }},
      {"contrast", [](TRaw256& b) { AdjustContrast(b, 90); }, [](TRawBMP& b) { AdjustContrast(b, 90); }},
      {"lightness", [](TRaw256& b) { AdjustLightness(b, -70); }, [](TRawBMP& b) { AdjustLightness(b, -70); }},
      {"mono noise", [](TRaw256& b) { MonoNoiseFilter(b, 40); }, [](TRawBMP& b) { MonoNoiseFilter(b, 40); }},
      // One channel: one draw a pixel, as the mono noise.
      {"colour noise", [](TRaw256& b) { ColorNoiseFilter(b, 40); }, [](TRawBMP& b) { MonoNoiseFilter(b, 40); }},
      {"split blur", [](TRaw256& b) { SplitBlurFilter(b, 2); }, [](TRawBMP& b) { SplitBlurFilter(b, 2); }},
      {"gaussian blur", [](TRaw256& b) { GaussianBlurFilter(b, 3); }, [](TRawBMP& b) { GaussianBlurFilter(b, 3); }},
      {"sharpen", [](TRaw256& b) { SharpenFilter(b, 1); }, [](TRawBMP& b) { SharpenFilter(b, 1); }},
      {"horizontal shift", [](TRaw256& b) { HShiftFilter(b, 3); }, [](TRawBMP& b) { HShiftFilter(b, 3); }},
      {"vertical shift", [](TRaw256& b) { VShiftFilter(b, -4); }, [](TRawBMP& b) { VShiftFilter(b, -4); }},
      {"spray", [](TRaw256& b) { SprayFilter(b, b, 3); }, [](TRawBMP& b) { SprayFilter(b, b, 3); }},
      {"rotate",
       [](TRaw256& b) {
         // Rotation needs a separate source, so each side makes one with the content its target
         // still has at this point. The target keeps its size of 11 by 7.
         TRaw256 source;
         MakeIndexed(source);
         RotateFilter(source, b, 4, 3, 33.0);
       },
       [](TRawBMP& b) {
         TRawBMP source;
         CopyBitmap(b, source);
         RotateFilter(source, b, 4, 3, 33.0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRaw256 indexed, untouched;
    MakeIndexed(indexed);
    MakeIndexed(untouched);
    TRawBMP grey;
    ToGrey(indexed, grey);
    // Both sides start from the same seed, so the random filters agree only if they draw equally
    // often and in the same order.
    RandomSource::ForThisThread().Seed(7);
    c.eight(indexed);
    RandomSource::ForThisThread().Seed(7);
    c.grey(grey);
    EXPECT_EQ(Indexes(indexed), GreyLevels(grey));
    // Without this check a pair of filters that both did nothing would pass.
    EXPECT_NE(Indexes(indexed), Indexes(untouched));
    EXPECT_EQ(indexed.Colors(), untouched.Colors());
  }
}

// The filters that change the colour table, or nothing.
TEST(EffectFilters, OnEightBitsRgbAndGreyChangeTheTableAndEmbossAndMosaicNothing) {
  TRaw256 original;
  MakeIndexed(original);
  const std::vector<int> indexes = Indexes(original);

  TRaw256 bitmap;
  MakeIndexed(bitmap);
  // The amounts are red, green and blue, and the indexes must not change.
  AdjustRgb(bitmap, 20, -300, 5);
  EXPECT_EQ(Indexes(bitmap), indexes);
  // Red stops at 255 from entry 235 on. Green has no term because 255 - i - 300 is below 0 for
  // each entry, and blue needs no limit because 127 + 5 is the largest value.
  for (std::uint32_t i = 0; i < 256; ++i)
    EXPECT_EQ(bitmap.Colors()[i], std::uint32_t(std::min<int>(i + 20, 255)) << 16 | (i / 2 + 5)) << i;

  MakeIndexed(bitmap);
  GrayscaleFilter(bitmap);
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    const int i = indexes[k];
    // Here the indexes change as well: each becomes the grey level of its old table entry, and the
    // table turns into a ramp where entry g is grey g. Index 100 stood for 100, 155 and 50, which
    // gives 305 / 3 = 101.
    EXPECT_EQ(Indexes(bitmap)[k], (i + (255 - i) + i / 2) / 3) << k;
  }
  for (std::uint32_t g = 0; g < 256; ++g) EXPECT_EQ(bitmap.Colors()[g], g << 16 | g << 8 | g) << g;

  MakeIndexed(bitmap);
  AdjustSaturation(bitmap, 100);
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    const int v = indexes[k];
    // On 8 bits the amount brightens the index itself: 100 becomes 100 + 39 = 139, and 200 would
    // reach 278 and stops at 255. The 24-bit formula would leave a grey pixel as it is.
    EXPECT_EQ(Indexes(bitmap)[k], Clamp(v + ((v * 100) >> 8))) << k;
  }
  EXPECT_EQ(bitmap.Colors(), original.Colors());

  MakeIndexed(bitmap);
  EmbossFilter(bitmap);
  MosaicFilter(bitmap, 3, 3);
  EXPECT_EQ(Indexes(bitmap), indexes);
  EXPECT_EQ(bitmap.Colors(), original.Colors());
}

}  // namespace
}  // namespace ravelo
