/*
 * Checks arrowed lines at three levels: the computed points, the behaviour of the control, and the
 * pixels it draws. The geometry table fixes where each course runs and where its heads sit; the
 * drawing tests then compare straight and stepped lines with images built from formulas, and
 * diagonals with stored golden images. The mouse test follows one line through hovering and
 * dragging, so its steps depend on the cutter and cursor left by those before.
 */
#include "renderers/EditableLines.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/renderers/RenderTestSupport.h"

namespace ravelo {
namespace {

using test::MatchesGolden;
using test::PixelColor;
using test::Render;
using Points = std::vector<QPoint>;
using Heads = std::vector<std::array<QPoint, 3>>;

// The cutter places the elbow as a percentage of the width for horizontal steps and of the height
// for vertical ones: 40 % of 80 is x = 32, 10 % of 60 is y = 6. A line end without a head lies one
// past the last pixel, such as x = 100 in a box 100 wide. A head of size 5 has its tip on the edge
// pixel and its base 5 pixels further in, spread 5 to either side. An end of size 0 adds no entry,
// so a single head may belong to either end.
TEST(ComputeLineGeometryTest, LaysOutEveryCourseWithItsHeads) {
  struct Case {
    TEditableLineDirection d;
    int w, h, a1, a2, cutter;
    Points line;
    Heads heads;
  } cases[] = {
      {drLeftRight, 100, 20, 5, 5, 50, {{5, 9}, {95, 9}}, {{{{0, 9}, {5, 4}, {5, 14}}}, {{{99, 9}, {94, 4}, {94, 14}}}}},
      {drUpDown, 20, 100, 3, 3, 50, {{9, 3}, {9, 97}}, {{{{9, 0}, {6, 3}, {12, 3}}}, {{{9, 99}, {6, 96}, {12, 96}}}}},
      {drHStepTopLeftBottomRight, 100, 50, 0, 0, 25, {{0, 0}, {25, 0}, {25, 49}, {100, 49}}, {}},
      {drHStepTopLeftBottomRight, 100, 50, 4, 0, 25, {{4, 4}, {25, 4}, {25, 49}, {100, 49}}, {{{{0, 4}, {4, 0}, {4, 8}}}}},
      {drHStepTopRightBottomLeft, 80, 30, 3, 0, 40, {{3, 26}, {32, 26}, {32, 0}, {80, 0}},
       {{{{0, 26}, {3, 23}, {3, 29}}}}},
      {drVStepTopLeftBottomRight, 50, 60, 5, 5, 10, {{5, 5}, {5, 6}, {44, 6}, {44, 55}},
       {{{{5, 0}, {0, 5}, {10, 5}}}, {{{44, 59}, {39, 54}, {49, 54}}}}},
      {drVStepTopRightBottomLeft, 60, 40, 4, 6, 50, {{55, 4}, {55, 20}, {6, 20}, {6, 34}},
       {{{{55, 0}, {51, 4}, {59, 4}}}, {{{6, 39}, {0, 33}, {12, 33}}}}},
      {drTopLeftBottomRight, 100, 100, 10, 10, 50, {{8, 8}, {92, 92}},
       {{{{0, 0}, {15, 1}, {1, 15}}}, {{{99, 99}, {98, 84}, {84, 98}}}}},
      {drTopRightBottomLeft, 100, 100, 10, 10, 50, {{92, 8}, {8, 92}},
       {{{{99, 0}, {84, 1}, {98, 15}}}, {{{0, 99}, {1, 84}, {15, 98}}}}},
      // A steep diagonal: base points that would leave the box are clamped into it.
      {drTopLeftBottomRight, 20, 100, 10, 10, 50, {{2, 11}, {18, 89}},
       {{{{0, 0}, {12, 9}, {0, 13}}}, {{{19, 99}, {19, 86}, {7, 90}}}}},
      {drTopRightBottomLeft, 100, 60, 0, 10, 50, {{99, 1}, {9, 54}}, {{{{0, 59}, {4, 44}, {14, 59}}}}},
      // Without width or height a diagonal is drawn straight.
      {drTopLeftBottomRight, 0, 30, 0, 0, 50, {{0, 0}, {0, 30}}, {}},
      {drTopRightBottomLeft, 40, 0, 0, 0, 50, {{0, 0}, {40, 0}}, {}},
      {drLeftRight, 100, 20, -3, 0, 50, {{-3, 9}, {100, 9}}, {}},  // negative heads draw none
  };
  for (const Case& c : cases) {
    const TLineGeometry g = ComputeLineGeometry(c.d, c.w, c.h, c.a1, c.a2, 1, c.cutter);
    EXPECT_EQ(g.line, c.line) << c.d << " " << c.w << "x" << c.h;
    EXPECT_EQ(g.heads, c.heads) << c.d << " " << c.w << "x" << c.h;
  }
}

TEST(EditableLineTest, StartsAsAShortVerticalLineAndRefusesCuttersOutOfRange) {
  TEditableLine line;
  EXPECT_EQ(QSize(line.Width(), line.Height()), QSize(65, 4));
  EXPECT_EQ(line.Direction(), drUpDown);
  EXPECT_EQ(line.ArrowFactor1() + line.ArrowFactor2(), 0);
  EXPECT_EQ(line.Cutter(), 50);
  // The nearest values on both sides of the range; 0 and 100 themselves are accepted below. The
  // try block is used in place of EXPECT_THROW so that the message can be compared, and the cutter
  // must keep its old value after a refusal.
  for (const int bad : {101, -1}) {
    try {
      line.SetCutter(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const EInvalidOperation& e) {
      EXPECT_STREQ(e.what(), "Il numero deve essere nel range 0-100");
    }
    EXPECT_EQ(line.Cutter(), 50);
  }
  line.SetCutter(100);
  line.SetCutter(0);
  EXPECT_EQ(line.Cutter(), 0);
}

TEST(EditableLineTest, TheElbowIsDraggedOnlyWhenEditable) {
  TEditableLine line;
  line.SetBounds(0, 0, 100, 40);
  line.SetDirection(drHStepTopLeftBottomRight);
  int events = 0;
  line.OnMouseMove = [&](TShiftState, int, int) { ++events; };

  line.MouseMove(0, 50, 10);  // not editable: the plain event
  EXPECT_EQ(line.Cursor(), TCursor::crDefault);
  EXPECT_EQ(events, 1);

  line.EditableAtRuntime = true;
  // Three pixels off still counts as over the elbow, which the default cutter of 50 puts at half
  // of the width of 100.
  line.MouseMove(0, 47, 10);  // over the elbow at 50
  EXPECT_EQ(line.Cursor(), TCursor::crSizeWE);
  EXPECT_EQ(events, 1);  // no event while the resize cursor shows
  // The pointer is now 30 pixels from where the elbow was, yet the drag goes on: x = 80 of 100
  // makes the cutter 80. The drag raises no event either, as the count of 2 below shows.
  line.MouseMove(ssLeft, 80, 10);
  EXPECT_EQ(line.Cutter(), 80);
  line.MouseMove(0, 10, 10);
  EXPECT_EQ(line.Cursor(), TCursor::crDefault);
  EXPECT_EQ(events, 2);

  // The cutter of 80 carries over to the new direction and now measures the height: y = 32, so y =
  // 30 is near enough. Dragging to y = 10 gives 10 of 40, which is 25 %.
  line.SetDirection(drVStepTopRightBottomLeft);  // elbow at 80 % of 40
  line.MouseMove(0, 5, 30);
  EXPECT_EQ(line.Cursor(), TCursor::crSizeNS);
  line.MouseMove(ssLeft, 5, 10);
  EXPECT_EQ(line.Cutter(), 25);
}

// Black where the line or a head is, from the line's own formulas: the runs of the line
// (each without its last pixel) and the 45-degree heads |y - cy| <= x - tipX.
QImage Expected(int w, int h, const std::function<bool(int, int)>& black) {
  // QImage equality compares the format too, so this one has to be the format that Render returns.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, black(x, y) ? 0xFF000000 : 0xFFFFFFFF);
  return image;
}

TEST(EditableLineTest, DrawsStraightAndStepLinesWithTheirHeads) {
  TEditableLine straight;
  straight.SetBounds(0, 0, 100, 20);
  straight.SetDirection(drLeftRight);
  straight.SetArrowFactor1(5);
  straight.SetArrowFactor2(5);
  // The right head starts at x = 94, one pixel before the line's end at 95, because its tip is
  // pixel 99 and not 100. At x = 94 it covers rows 4 to 14, and at x = 99 only row 9.
  EXPECT_EQ(Render(straight), Expected(100, 20, [](int x, int y) {
              return (y == 9 && x >= 5 && x < 95) || (x <= 5 && std::abs(y - 9) <= x) ||
                     (x >= 94 && std::abs(y - 9) <= 99 - x);
            }));

  TEditableLine step;
  step.SetBounds(0, 0, 100, 50);
  step.SetDirection(drHStepTopLeftBottomRight);
  step.SetCutter(25);
  step.SetArrowFactor1(4);
  step.SetArrowFactor2(4);
  // (4, 4) -> (25, 4) -> (25, 45) -> (96, 45); heads at (0, 4) and (99, 45).
  EXPECT_EQ(Render(step), Expected(100, 50, [](int x, int y) {
              // The corner pixels (25, 4) and (25, 45) are black although each run leaves out its
              // last pixel, since the next run starts there. Only the final run really ends early,
              // at x < 96, and the head covers that spot.
              return (y == 4 && x >= 4 && x <= 25) || (x == 25 && y >= 4 && y <= 45) ||
                     (y == 45 && x >= 25 && x < 96) || (x <= 4 && std::abs(y - 4) <= x) ||
                     (x >= 95 && std::abs(y - 45) <= 99 - x);
            }));
}

// Slanted edges have no simple pixel formula, so stored images stand in for one. The two heads
// differ in size, 6 and 3, so swapped ends would show.
TEST(EditableLineTest, DiagonalsMatchTheirGoldenImages) {
  for (const TEditableLineDirection d : {drTopLeftBottomRight, drTopRightBottomLeft}) {
    TEditableLine line;
    line.SetBounds(0, 0, 48, 32);
    line.SetDirection(d);
    line.SetArrowFactor1(6);
    line.SetArrowFactor2(3);
    line.SetPen(TPen{0x0000C0, TPenStyle::psSolid, 2});
    EXPECT_TRUE(MatchesGolden(Render(line), d == drTopLeftBottomRight ? "line_tlbr" : "line_trbl"));
  }
}

}  // namespace
}  // namespace ravelo
