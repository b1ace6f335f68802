#include "renderers/pimShape.h"

#include <gtest/gtest.h>

#include "tests/renderers/RenderTestSupport.h"

namespace ravelo {
namespace {

using test::CountingView;
using test::MatchesGolden;
using test::PixelColor;
using test::Render;

constexpr TColor kBlue = 0xFF0000;

// A shape whose outline does not show, so only fills are seen.
void NoOutline(TpimShape& shape) { shape.SetPen(TPen{clBlack, TPenStyle::psClear, 1}); }

// A square user-vector shape with a blue brush.
void UseVectors(TpimShape& shape, int size) {
  shape.SetBounds(0, 0, size, size);
  shape.SetShape(pstUser);
  shape.SetBrush(TBrush{kBlue});
}

TEST(pimShapeTest, SettersRepaintOnlyOnChangeAndIgnoreUnknownValues) {
  TpimShape shape;
  CountingView view;
  shape.SetView(&view);
  shape.SetGradient(false);
  EXPECT_EQ(view.repainted, 0);
  shape.SetGradient(true);
  EXPECT_EQ(view.repainted, 1);  // the gradient settings repaint at once
  shape.SetFillDirection(pgdLeftRight);
  shape.SetFillDirection(static_cast<TpimFillDirection>(26));
  EXPECT_EQ(shape.FillDirection(), pgdLeftRight);
  EXPECT_EQ(view.repainted, 2);
  shape.SetShape(pstTorus);
  shape.SetShape(static_cast<TpimShapeType>(76));
  shape.SetShape(static_cast<TpimShapeType>(-1));
  EXPECT_EQ(shape.Shape(), pstTorus);
  shape.SetCaption("x");
  shape.SetCaption("x");
  EXPECT_EQ(view.invalidated, 2);
  shape.SetMouseMode(mmRotateText);
  shape.GroupName = "group";
  EXPECT_EQ(view.invalidated, 2);  // stored only
  shape.SetView(nullptr);
}

TEST(pimShapeTest, SelectionMarkerIsARedSquareAtTheBoxCentreAlsoOverAGradient) {
  for (const bool gradient : {false, true}) {
    TpimShape shape;  // 65 x 65, pen 1: the box is the control, its centre (32, 32)
    shape.SetGradient(gradient);
    shape.SetSelected(true);
    const QImage image = Render(shape);
    for (int y = 28; y <= 35; ++y)
      for (int x = 28; x <= 35; ++x) {
        const bool border = x == 28 || x == 35 || y == 28 || y == 35;
        ASSERT_EQ(PixelColor(image, x, y), border ? clBlack : clRed) << gradient << " " << x << "," << y;
      }
    EXPECT_NE(PixelColor(image, 27, 32), clRed);
    EXPECT_NE(PixelColor(image, 36, 32), clRed);
  }
}

TEST(pimShapeTest, GradientStaysInsideTheShapeRegion) {
  // A flat blue gradient without outline; probes inside (true) and outside (false) the region.
  struct Probe {
    int x, y;
    bool painted;
  };
  struct Case {
    TpimShapeType shape;
    std::vector<Probe> probes;
  } cases[] = {
      {pstTorus, {{50, 30, false}, {5, 30, true}, {0, 0, false}}},
      {pstBowlDown, {{50, 25, false}, {50, 40, true}, {1, 58, false}}},
      {pst2HoleHoriz, {{28, 30, false}, {72, 30, false}, {50, 30, true}, {0, 0, false}}},
      {pstFrame, {{50, 30, false}, {3, 30, true}, {100, 60, false}}},
      {pstPistacheTop, {{1, 58, true}, {1, 2, false}, {50, 1, true}}},
  };
  for (const Case& c : cases) {
    TpimShape shape;
    shape.SetBounds(0, 0, 101, 61);
    NoOutline(shape);
    shape.SetBrush(TBrush{kBlue});
    shape.SetGradientColor(kBlue);
    shape.SetGradient(true);
    shape.SetShape(c.shape);
    const QImage image = Render(shape);
    for (const Probe& p : c.probes)
      EXPECT_EQ(PixelColor(image, p.x, p.y) == kBlue, p.painted) << c.shape << " at " << p.x << "," << p.y;
  }
}

TEST(pimShapeTest, WithoutGradientAHoleIsFilledWithTheBrush) {
  TpimShape shape;
  shape.SetBounds(0, 0, 101, 61);
  shape.SetShape(pstTorus);
  shape.SetBrush(TBrush{kBlue});
  EXPECT_EQ(PixelColor(Render(shape), 50, 30), kBlue);
}

TEST(pimShapeTest, UserVectorsMapFractionsToTheBox) {
  TpimShape shape;
  UseVectors(shape, 11);
  shape.SetUserVectors(TStringList{"usrRectangle=0,0,1,0,1,1,0,1", "1,0,1,255,0,0=0.5,0,0.5,1"});
  const QImage image = Render(shape);
  // The rectangle on the box's corners with the control's pen and brush ...
  EXPECT_EQ(PixelColor(image, 0, 0), clBlack);
  EXPECT_EQ(PixelColor(image, 10, 10), clBlack);
  EXPECT_EQ(PixelColor(image, 2, 2), kBlue);
  // ... and the second vector's own pen down the middle column: 0.5 of 10 is 5.
  EXPECT_EQ(PixelColor(image, 5, 5), 1);
  EXPECT_EQ(PixelColor(image, 4, 5), kBlue);
}

TEST(pimShapeTest, OnlyTheAssignedVectorsAreDrawn) {
  TpimShape shape;
  UseVectors(shape, 20);
  const TStringList three{"a=0,0,1,0,1,1,0,1", "b=0,0,0.5,0,0.5,0.5", "c=0,0,1,1,0,1"};
  shape.SetUserVectors(three);
  shape.SetUserVectors(TStringList{"a=0.5,0.5,1,0.5,1,1,0.5,1"});
  EXPECT_EQ(shape.VectorCount(), 1);
  EXPECT_EQ(PixelColor(Render(shape), 3, 3), clWhite);

  shape.SetUserVectors(TStringList{});
  const QImage empty = Render(shape);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(PixelColor(empty, x, y), clWhite);
}

TEST(pimShapeTest, FarPointsStillReachOutOfTheBox) {
  // A point 1e300 boxes to the right: the painter must neither hang nor lose the edge.
  TpimShape shape;
  UseVectors(shape, 40);
  shape.SetUserVectors(TStringList{"0,0,1,255,0,0=0,0,1e300,0.5,0,1"});
  const QImage image = Render(shape);
  EXPECT_EQ(PixelColor(image, 35, 0), clBlack);  // the edge towards it
  EXPECT_EQ(PixelColor(image, 35, 20), clRed);
}

TEST(pimShapeTest, LinesAfterTheSixteenthAreKeptButNotDrawn) {
  TpimShape shape;
  UseVectors(shape, 20);
  TStringList lines;
  for (int i = 0; i < 16; ++i) lines.Add("v=0,0,0.1,0,0.1,0.1");
  lines.Add("255,0,1,255,0,0=0,0,1,0,1,1,0,1");  // a red square, if it were drawn
  shape.SetUserVectors(lines);
  EXPECT_EQ(shape.VectorCount(), 16);
  EXPECT_EQ(shape.UserVectors().Count(), 17);
  EXPECT_EQ(PixelColor(Render(shape), 10, 10), clWhite);
}

TEST(pimShapeTest, AClosedVectorWithoutAreaGetsNoGradient) {
  TpimShape shape;
  UseVectors(shape, 20);
  shape.SetGradientColor(kBlue);
  shape.SetGradient(true);
  shape.SetUserVectors(TStringList{"0,0,1,0,1,0=0,0,1,1"});  // two points, closed
  const QImage image = Render(shape);
  EXPECT_EQ(PixelColor(image, 15, 3), clWhite);
  EXPECT_EQ(PixelColor(image, 3, 15), clWhite);

  // With an area the gradient shows where the vector's brush is clear.
  shape.SetUserVectors(TStringList{"0,0,1,0,1,0=0,0,1,0,1,1,0,1"});
  EXPECT_EQ(PixelColor(Render(shape), 10, 10), kBlue);
}

TEST(pimShapeTest, CaptionKeepsEveryColourAndByUserReplacesIt) {
  TpimShape shape;
  shape.SetBounds(0, 0, 80, 40);
  NoOutline(shape);
  QFont font("DejaVu Sans");
  font.setPixelSize(24);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  shape.SetFont(TFont{font, clLime});  // the colour the old caption used as its key
  shape.SetCaption("HH");
  const QImage image = Render(shape);
  int green = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) green += PixelColor(image, x, y) == clLime;
  EXPECT_GT(green, 20);

  shape.SetByUser(true);  // no handler: nothing in the caption's place
  const QImage plain = Render(shape);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(PixelColor(plain, x, y), clWhite);

  int calls = 0;
  shape.OnUserDraw = [&](const TpimShape& sender, QPainter&) { calls += &sender == &shape; };
  Render(shape);
  EXPECT_EQ(calls, 1);
}

TEST(pimShapeTest, MouseEditingMovesOnlyWhenActive) {
  TpimShape shape;
  shape.SetBounds(10, 10, 65, 65);
  int downs = 0, moves = 0;
  shape.OnMouseDown = [&](TMouseButton, TShiftState, int, int) { ++downs; };
  shape.OnMouseMove = [&](TShiftState, int, int) { ++moves; };
  shape.SetMouseMode(mmMoveObject);
  shape.MouseDown(TMouseButton::mbLeft, 0, 5, 5);
  EXPECT_TRUE(shape.Dragging());  // set although the mouse is not active
  shape.MouseMove(ssLeft, 20, 20);
  EXPECT_EQ(shape.Left(), 10);
  shape.SetActiveMouse(true);
  shape.MouseMove(ssLeft, 20, 25);
  EXPECT_EQ(QPoint(shape.Left(), shape.Top()), QPoint(25, 30));
  shape.MouseUp(TMouseButton::mbLeft, 0, 20, 25);
  EXPECT_FALSE(shape.Dragging());
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(moves, 2);

  shape.MouseDown(TMouseButton::mbLeft, ssShift, 5, 5);  // Shift held: no drag
  EXPECT_FALSE(shape.Dragging());

  shape.SetMouseMode(mmSizeObject);
  shape.MouseDown(TMouseButton::mbLeft, 0, 60, 60);  // offset (5, 5) from the far corner
  shape.MouseMove(ssLeft, 70, 80);
  EXPECT_EQ(QSize(shape.Width(), shape.Height()), QSize(75, 85));

  shape.SetMouseMode(mmRotateText);
  shape.MouseMove(ssLeft, 47, 32);  // up and right of the centre (37, 42) of 75 x 85
  EXPECT_FALSE(shape.CaptionCentered());
  EXPECT_EQ(shape.CaptionAngle(), 45);
}

TEST(pimShapeTest, SlopedOutlinesMatchTheirGoldenImages) {
  const struct {
    TpimShapeType shape;
    const char* name;
    bool gradient;
  } cases[] = {
      {pstTriangleUp, "pim_triangle_up", false},
      {pstWaggle, "pim_waggle", false},
      {pstCubeUpRight, "pim_cube_up_right", true},
      {pstOctagon, "pim_octagon_nesw", true},
  };
  for (const auto& c : cases) {
    TpimShape shape;
    shape.SetBounds(0, 0, 48, 36);
    shape.SetShape(c.shape);
    shape.SetBrush(TBrush{0x00C0FF});
    shape.SetGradientColor(0x802000);
    shape.SetFillDirection(pgdNESW);
    shape.SetGradient(c.gradient);
    EXPECT_TRUE(MatchesGolden(Render(shape), c.name));
  }
}

}  // namespace
}  // namespace ravelo
