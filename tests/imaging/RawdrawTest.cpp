/*
 * Draws lines, rectangles, ellipses and brush marks on small bitmaps in memory and checks which
 * pixels changed and to what value. Most checks start from a white bitmap and compare the
 * non-white pixels with positions or counts worked out by hand. Expected blends come from
 * BlendColor itself, so its own test with fixed numbers ties them to real values.
 */
#include "imaging/Rawdraw.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "imaging/Raw256.h"
#include "imaging/Rawbrush.h"

namespace ravelo {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kInk = 0x204080;  // blue 0x80, green 0x40, red 0x20

// Joins the bytes of a pixel, stored blue first, into one number: 0x80, 0x40, 0x20 read as
// 0x204080, which is kInk.
std::uint32_t Get(const TRawBMP& bmp, int x, int y) {
  const std::uint8_t* p = bmp.Rows()[y] + 3 * x;
  return std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16;
}

// Returns the bitmap it was given, so a test can clear it and draw on it in one expression.
TRawBMP& White(TRawBMP& bmp, int w, int h) {
  bmp.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PutPixel(bmp, x, y, kWhite, 0);
  return bmp;
}

// The changed pixels of a white bitmap and their values.
std::map<std::pair<int, int>, std::uint32_t> Changed(const TRawBMP& bmp) {
  std::map<std::pair<int, int>, std::uint32_t> out;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (Get(bmp, x, y) != kWhite) out[{x, y}] = Get(bmp, x, y);
  return out;
}

// The first argument is the share of the second colour: 0 gives the third colour and 255 the
// second. At 128, channels of 200 and 100 give 100 + 50 = 150, or 0x96.
TEST(Rawdraw, BlendColor) {
  EXPECT_EQ(BlendColor(128, 0xC8C8C8, 0x646464), 0x969696u);  // 100 + 50
  EXPECT_EQ(BlendColor(0, 0xC8C8C8, 0x123456), 0x123456u);
  EXPECT_EQ(BlendColor(1, 0xFFFFFF, 0xFFFFFF), 0xFFFFFFu);  // 1 + 254
  EXPECT_EQ(BlendColor(255, 0x102030, 0xFFFFFF), 0x102030u);
  EXPECT_EQ(ColorToBgr(0x1E140A), 0x0A141Eu);  // red 10, green 20, blue 30 -> bytes 30, 20, 10
  EXPECT_EQ(BgrToColor(ColorToBgr(0x1E140A)), 0x1E140Au);
}

TEST(Rawdraw, LinesNeedBothEndsInside) {
  TRawBMP bmp;
  DrawLine(White(bmp, 6, 4), 0, 0, 6, 1, kInk, 0);
  EXPECT_TRUE(Changed(bmp).empty());
  DrawLine(bmp, 0, 0, 3, 1, kInk, 0);
  // The exact height is 1/3 at x 1 and 2/3 at x 2, so the step to row 1 comes at x 2.
  const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
  std::set<std::pair<int, int>> drawn;
  for (const auto& [at, value] : Changed(bmp)) drawn.insert(at);
  EXPECT_EQ(drawn, expected);
}

TEST(Rawdraw, Rectangles) {
  TRawBMP bmp;
  // Both corners belong to the rectangle: 2 to 4 is 3 x 3 pixels, 8 of them border blended at 128
  // and 1 opaque inside.
  FillRectangle(White(bmp, 8, 8), 2, 2, 4, 4, kInk, 0, 128);
  std::map<std::uint32_t, int> counts;
  for (const auto& [at, value] : Changed(bmp)) ++counts[value];
  EXPECT_EQ(counts[BlendColor(128, kWhite, kInk)], 8);
  EXPECT_EQ(counts[kInk], 1);
  EXPECT_EQ(Get(bmp, 3, 3), kInk);

  // x1 > x2 draws nothing; a rectangle past the edges is limited to the bitmap.
  FillRectangle(White(bmp, 8, 8), 5, 0, 2, 3, kInk, 0, 0);
  EXPECT_TRUE(Changed(bmp).empty());
  FillRectangle(bmp, -5, 6, 1, 20, kInk, 0, 0);
  EXPECT_EQ(Changed(bmp).size(), 4u);  // columns 0 and 1 of rows 6 and 7

  // A frame blends its corners twice and ignores the inner transparency.
  FrameRectangle(White(bmp, 8, 8), 1, 5, 4, 2, kInk, 0, 100);
  const std::uint32_t once = BlendColor(100, kWhite, kInk), twice = BlendColor(100, once, kInk);
  EXPECT_EQ(Get(bmp, 1, 2), twice);
  EXPECT_EQ(Get(bmp, 2, 2), once);
  EXPECT_EQ(Get(bmp, 2, 3), kWhite);
  // The y values came bottom first and still count: columns 1 to 4 and rows 2 to 5 have 16 - 4 =
  // 12 edge pixels.
  EXPECT_EQ(Changed(bmp).size(), 12u);

  // On an 8-bit bitmap the covered pixels become index 0, inside the bitmap only.
  TRaw256 indexed;
  indexed.SetSize(4, 4);
  std::memset(indexed.Bits(), 9, indexed.Size());
  DrawRectangle(indexed, -1, 1, 1, 9, kInk, 1, 50, 50);
  DrawRectangle(indexed, 3, 0, 3, 0, kInk, 0, 50, 50);
  EXPECT_EQ(indexed.Pixels()[3][0], 0);
  EXPECT_EQ(indexed.Pixels()[1][1], 0);
  EXPECT_EQ(indexed.Pixels()[0][0], 9);
  EXPECT_EQ(indexed.Pixels()[0][3], 0);
}

TEST(Rawdraw, FilledEllipsePutsEveryPixelOnce) {
  for (auto [rx, ry] : {std::pair{6, 4}, std::pair{3, 9}, std::pair{10, 10}, std::pair{1, 5}}) {
    TRawBMP bmp;
    // Two transparencies tell fill from outline, and a pixel put twice would blend to a third
    // value, which the check below rejects.
    DrawEllipse(White(bmp, 30, 30), 15, 15, rx, ry, kInk, 1, 60, 200);
    const std::uint32_t inner = BlendColor(60, kWhite, kInk), outline = BlendColor(200, kWhite, kInk);
    const auto changed = Changed(bmp);
    int innerCount = 0;
    for (const auto& [at, value] : changed) {
      ASSERT_TRUE(value == inner || value == outline) << rx << "x" << ry << " at " << at.first << "," << at.second;
      innerCount += value == inner;
      // Symmetric about the centre, and inside the bounding box.
      EXPECT_TRUE(changed.count({30 - at.first, at.second}) && changed.count({at.first, 30 - at.second}));
      EXPECT_LE(std::abs(at.first - 15), rx);
      EXPECT_LE(std::abs(at.second - 15), ry);
    }
    EXPECT_GT(innerCount, 0) << rx << "x" << ry;
    // The top and bottom rows hold outline pixels only.
    for (int x = 0; x < 30; ++x) EXPECT_NE(Get(bmp, x, 15 + ry), inner);
  }
}

TEST(Rawdraw, HugeEllipsesStayInTheBitmap) {
  TRawBMP bmp;
  DrawEllipse(White(bmp, 40, 30), 20, -10, 40000, 25, kInk, 1, 0, 0);
  // The fill rows below the bitmap are drawn on its bottom row.
  EXPECT_EQ(Get(bmp, 0, 0), kInk);
  // 60000 squared is 3.6 billion, more than a 32-bit int holds. This call and the next pass by
  // returning without a crash.
  DrawEllipse(bmp, 0, 0, 60000, 60000, kInk, 1, 0, 0);
  DrawEllipse(bmp, 2000000000, 5, 3, 3, kInk, 0, 0, 0);
}

TEST(Rawbrush, StampAndStroke) {
  TRawBrush dot;
  dot.BorderTransparency = 100;
  TRawBMP bmp;
  Stamp(dot, White(bmp, 8, 8), 3, 3);
  EXPECT_EQ(Changed(bmp).size(), 1u);
  // The brush puts its single pixel twice, so black is blended over white two times.
  EXPECT_EQ(Get(bmp, 3, 3), BlendColor(100, BlendColor(100, kWhite, 0), 0));

  TRawBrush square;
  square.Style = 0, square.Width = 4, square.Height = 4, square.Color = kInk;
  Stamp(square, White(bmp, 8, 8), 3, 3);
  // A width and height of 4 cover 5 x 5 = 25 pixels.
  EXPECT_EQ(Changed(bmp).size(), 25u);

  TRawBrush one;
  one.Style = 0, one.Color = kInk;
  // A stroke does not stamp its starting point, so one without length leaves no mark and the next
  // one omits (0, 0).
  Stroke(White(bmp, 8, 8), 2, 2, 2, 2, one);
  EXPECT_TRUE(Changed(bmp).empty());
  Stroke(bmp, 0, 0, 3, 1, one);
  std::set<std::pair<int, int>> stamped;
  for (const auto& [at, value] : Changed(bmp)) stamped.insert(at);
  EXPECT_EQ(stamped, (std::set<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 1}}));
  Stroke(White(bmp, 8, 8), 0, 0, 8, 1, one);
  EXPECT_TRUE(Changed(bmp).empty());
}

}  // namespace
}  // namespace ravelo
