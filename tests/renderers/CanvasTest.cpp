/*
 * Checks the number and colour helpers of the canvas against fixed values: scaled division,
 * rounding to int, and the mapping of colour values to Qt colours and palette entries.
 */
#include "renderers/Canvas.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

namespace ravelo {
namespace {

TEST(MulDivTest, RoundsHalvesAwayFromZeroWithAWideProduct) {
  // -1 is the failure result as well as an ordinary quotient, as in the second row, so the value
  // alone does not tell a caller which it was.
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {1, 1, 2, 1},                        // 0.5 up
      {-1, 1, 2, -1},                      // -0.5 away from zero
      {1, -1, -2, 1},
      {3, 1, 4, 1},                        // 0.75
      {1, 1, 4, 0},                        // 0.25
      {255, 255, 255, 255},
      {128, -255, 255, -128},
      {100000, 100000, 100000, 100000},    // the product needs 64 bits
      {INT_MAX, 2, 2, INT_MAX},
      {INT_MAX, 2, 1, -1},                 // does not fit
      {5, 7, 0, -1},                       // no divisor
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ColorTest, PlainColoursAreBgrAndSystemColoursComeFromThePalette) {
  EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(ToQColor(0x7F123456), QColor(0x56, 0x34, 0x12));  // high byte ignored
  // The expected colours are read from the running application's palette, so the test does not
  // depend on a desktop theme.
  const QPalette palette = QGuiApplication::palette();
  EXPECT_EQ(ToQColor(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
  EXPECT_EQ(ToQColor(clInfoBk), palette.color(QPalette::Active, QPalette::ToolTipBase));
  // Window text follows the palette's Text role, not WindowText.
  EXPECT_EQ(ToQColor(clWindowText), palette.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(ColorToRGB(kSystemColorBase + 200), clBlack);  // no such system colour
}

TEST(RoundHalfEvenTest, RoundsHalvesToEvenAndStaysInRange) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  // Both values are far outside int, where a plain cast would be undefined; the nearest limit is
  // returned.
  EXPECT_EQ(RoundHalfEven(1e300), INT_MAX);
  EXPECT_EQ(RoundHalfEven(-1e300), INT_MIN);
}

}  // namespace
}  // namespace ravelo
