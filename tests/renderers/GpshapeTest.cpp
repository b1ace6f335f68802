/*
 * Checks the shape control from its layout to its pixels. The first tests call the free functions
 * that split the box between body and shadow and place polygon corners; the next ones cover how
 * setters correct, refuse or override each other's values. The rest render a shape and compare
 * each surface kind, by formula where pixels can be predicted and by golden image where edges
 * slope. The pixel tests mostly clear the outline, so that the surface reaches the edge of the
 * bounds.
 */
#include "renderers/Gpshape.h"

#include <gtest/gtest.h>

#include "renderers/GradientFill.h"
#include "tests/renderers/RenderTestSupport.h"

namespace ravelo {
namespace {

using test::MatchesGolden;
using test::PixelColor;
using test::Render;
using Points = std::vector<QPoint>;

// Blue sits in the high byte of the three, as the values are 0xBBGGRR.
constexpr TColor kBlue = 0xFF0000;

// With a depth of 5 in a box of 25, body and shadow are each 20 wide and shifted 5 apart, right
// and bottom edges being exclusive. A diamond is shortened only in width and keeps its full
// height, so upper and lower orientations give the same result. An outline of 3 pulls the body in
// from the edges of the box.
TEST(CalcShadowRectsTest, SplitsTheBoxBetweenBodyAndShadow) {
  struct Case {
    TGPShapeType shape;
    TShadowOrient orient;
    int outline;
    TRect body, shadow;
  } cases[] = {
      {gstRectangle, soNone, 1, {0, 0, 25, 25}, {}},
      {gstRectangle, soNone, 3, {1, 1, 23, 23}, {}},
      {gstRectangle, soLowerRight, 1, {0, 0, 20, 20}, {5, 5, 25, 25}},
      {gstRectangle, soUpperRight, 1, {0, 5, 20, 25}, {5, 0, 25, 20}},
      {gstRectangle, soUpperLeft, 1, {5, 5, 25, 25}, {0, 0, 20, 20}},
      {gstRectangle, soLowerLeft, 1, {5, 0, 25, 20}, {0, 5, 20, 25}},
      {gstDiamond, soLowerRight, 1, {0, 0, 20, 25}, {5, 0, 25, 25}},  // sideways only
      {gstDiamond, soUpperRight, 1, {0, 0, 20, 25}, {5, 0, 25, 25}},
      {gstDiamond, soUpperLeft, 1, {5, 0, 25, 25}, {0, 0, 20, 25}},
      {gstDiamond, soLowerLeft, 1, {5, 0, 25, 25}, {0, 0, 20, 25}},
  };
  for (const Case& c : cases) {
    const TShapeRects r = CalcShadowRects(c.shape, c.orient, 25, 25, c.outline, 5);
    EXPECT_EQ(r.body, c.body) << c.shape << " " << c.orient;
    // The empty shadow in the soNone rows is only a filler and is not compared.
    if (c.orient != soNone) {
      EXPECT_EQ(r.shadow, c.shadow) << c.shape << " " << c.orient;
    }
  }
}

// Corners are inclusive pixels: a box at (2, 3) of 20 x 10 ends at (21, 12). A star alternates
// between the full radius and the given percentage of it: with radius 16 and 50 %, the second
// corner lies 8 from the centre (20, 20), at (26, 15). A step of 51 degrees would add up to an
// error that puts the last corner at (7, 11) instead of (7, 10). Kinds that are not polygons
// return no points.
TEST(ManyShapeVerticesTest, PlacesEachPolygonKindInItsBox) {
  const TStarSpec hexagon{6, 0, 90};
  const TStarSpec star7{7, 50, 90};
  struct Case {
    TGPShapeType shape;
    int left, top, w, h;
    TStarSpec star;
    Points points;
  } cases[] = {
      {gstDiamond, 2, 3, 20, 10, {}, {{12, 3}, {21, 8}, {12, 12}, {2, 8}}},
      {gstTriangleLeft, 2, 3, 20, 10, {}, {{21, 3}, {21, 12}, {2, 8}}},
      {gstTriangleRight, 2, 3, 20, 10, {}, {{2, 3}, {21, 8}, {2, 12}}},
      {gstTriangleUp, 2, 3, 20, 10, {}, {{12, 3}, {2, 12}, {21, 12}}},
      {gstTriangleDown, 2, 3, 20, 10, {}, {{2, 3}, {12, 12}, {21, 3}}},
      // A regular hexagon with a corner at the top: radius 20 - 4.
      {gstPolyGon, 0, 0, 40, 40, hexagon, {{20, 4}, {34, 12}, {34, 28}, {20, 36}, {6, 28}, {6, 12}}},
      // Seven vertices: the angle step is 360 / 7 exactly, not 51 degrees.
      {gstStar, 0, 0, 40, 40, star7, {{20, 4}, {26, 15}, {36, 24}, {23, 27}, {13, 34}, {12, 22}, {7, 10}}},
      {gstRectangle, 0, 0, 40, 40, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ManyShapeVertices(c.shape, c.left, c.top, c.w, c.h, c.star), c.points) << c.shape;
}

TEST(ManyShapeTest, SquareKindsStaySquareUnlessAligned) {
  TManyShape shape;
  shape.SetBounds(0, 0, 40, 25);
  shape.SetShape(gstSquare);
  // The longer width is cut to the height; the opposite case below is left alone.
  EXPECT_EQ(QSize(shape.Width(), shape.Height()), QSize(25, 25));
  shape.SetBounds(0, 0, 25, 40);  // higher than wide is kept
  EXPECT_EQ(QSize(shape.Width(), shape.Height()), QSize(25, 40));

  // Alignment and a forced square exclude each other, and the later call wins: choosing a circle
  // drops the alignment, while aligning a circle turns it into an ellipse. The ellipse then
  // accepts 60 x 20 unchanged.
  shape.SetAlign(alClient);
  shape.SetShape(gstCircle);
  EXPECT_EQ(shape.Align(), alNone);
  shape.SetAlign(alClient);
  EXPECT_EQ(shape.Shape(), gstEllipse);
  shape.SetBounds(0, 0, 60, 20);
  EXPECT_EQ(shape.Width(), 60);
}

TEST(ManyShapeTest, AStarGetsUsableParameters) {
  TManyShape shape;
  // These move all three values away from the defaults of 50, 10 and 90; without them the checks
  // below would pass even if SetShape corrected nothing. They must come before SetShape, which
  // makes the correction.
  shape.SetInVectorPercent(0);
  shape.SetVectors(5);
  shape.SetStartingAngle(0);
  shape.SetShape(gstStar);
  EXPECT_EQ(shape.InVectorPercent(), 50);
  EXPECT_EQ(shape.Vectors(), 10);
  EXPECT_EQ(shape.StartingAngle(), 90);
}

TEST(ManyShapeTest, OutOfRangeValuesAreIgnored) {
  TManyShape shape;  // 25 x 25
  test::CountingView view;
  shape.SetView(&view);
  shape.SetVectors(2);
  shape.SetVectors(101);
  shape.SetStartingAngle(360);
  shape.SetStartingAngle(-1);
  shape.SetInVectorPercent(101);
  shape.SetShadowOrient(static_cast<TShadowOrient>(5));
  shape.SetShadowDepth(13);
  shape.SetShadowDepth(-1);  // would push the shadow the other way
  shape.SetShape(static_cast<TGPShapeType>(13));
  shape.SetSurfaceType(static_cast<TSurfaceType>(6));
  // A refused value must not cause a redraw either, so both counters are still 0.
  EXPECT_EQ(view.invalidated + view.repainted, 0);
  EXPECT_EQ(shape.Vectors(), 10);
  EXPECT_EQ(shape.StartingAngle(), 90);
  EXPECT_EQ(shape.InVectorPercent(), 50);
  EXPECT_EQ(shape.ShadowOrient(), soNone);
  EXPECT_EQ(shape.ShadowDepth(), 5);
  // In a box of 25 pixels 12 is accepted, while 13 was refused above.
  shape.SetShadowDepth(12);
  EXPECT_EQ(shape.ShadowDepth(), 12);
  shape.SetBackColor(kBlue);
  // Exactly one repaint also shows that the depth change before it did not repaint at once.
  EXPECT_EQ(view.repainted, 1);  // colours repaint at once
  // The view is declared after the shape and so destroyed first; detaching it keeps the shape from
  // holding a dead pointer.
  shape.SetView(nullptr);
}

// The 8 x 8 stipple: rows alternate 0xAA with 0x55 (50 %) or 0x00 (25 %), bit 7 first.
bool StippleBit(int x, int y, bool half) {
  // In row 0 the even columns are set and in row 1, at 50 %, the odd ones, which makes a
  // checkerboard. At 25 % the odd rows stay empty.
  const int bits = y % 2 == 0 ? 0xAA : (half ? 0x55 : 0x00);
  return (bits >> (7 - x % 8)) & 1;
}

TEST(ManyShapeTest, StipplesAreAndedIntoThePicture) {
  for (const bool half : {true, false}) {
    TManyShape shape;
    shape.SetBounds(0, 0, 16, 16);
    shape.SetOutlineStyle(TPenStyle::psClear);
    shape.SetBackColor(kBlue);
    shape.SetSurfaceType(half ? stBrush50PercentOpaque : stBrush25PercentOpaque);
    // Two backgrounds tell AND from plain painting: over white, set bits give blue and clear bits
    // leave white, while over black everything stays black.
    const QImage overWhite = Render(shape);
    const QImage overBlack = Render(shape, 0xFF000000);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(PixelColor(overWhite, x, y), StippleBit(x, y, half) ? kBlue : clWhite) << half << " " << x << "," << y;
        ASSERT_EQ(PixelColor(overBlack, x, y), clBlack);
      }
  }
}

TEST(ManyShapeTest, AStippledShadowFollowsTheShapeInItsCorner) {
  TManyShape shape;
  shape.SetBounds(0, 0, 16, 16);
  shape.SetShape(gstEllipse);
  shape.SetOutlineStyle(TPenStyle::psClear);
  shape.SetSurfaceType(stBrushTransparent);  // with the clear pattern: no surface
  shape.SetShadowColor(kBlue);
  shape.SetShadowFill(sf50Percent);
  shape.SetShadowOrient(soLowerRight);  // shadow (5, 5)-(16, 16)
  const QImage image = Render(shape);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const TColor c = PixelColor(image, x, y);
      // The shadow box is 11 pixels wide, so its ellipse has radius 5.5 around (10.5, 10.5). The
      // test takes radius 4 to leave out the rim, where rounding decides. Blue pixels must lie in
      // the box on a set bit, and set bits in the core must be blue; nothing is claimed for the
      // rim.
      const bool inShadowEllipse = x >= 5 && y >= 5 && (x - 10.5) * (x - 10.5) + (y - 10.5) * (y - 10.5) <= 16;
      if (c == kBlue) {
        ASSERT_TRUE(x >= 5 && y >= 5 && StippleBit(x, y, true)) << x << "," << y;
      }
      if (inShadowEllipse && StippleBit(x, y, true)) {
        ASSERT_EQ(c, kBlue) << x << "," << y;
      }
    }
  // This stipple bit is set, so the pixel would be blue if the shadow were a rectangle.
  EXPECT_EQ(PixelColor(image, 6, 6), clWhite);  // the shadow rectangle's corner lies outside the ellipse
}

// Up and left begin with BackColor at pixel (0, 0), down and right with GradientToColor. The long
// side has 256 pixels to match the 256 bands, numbered 0 to 255, which is why the middle check
// asks for step 128 of 255.
TEST(ManyShapeTest, GradientRunsFromTheFirstToTheLastBand) {
  struct Case {
    TFillDirection d;
    int w, h;
    TColor first, last;
  } cases[] = {
      {gdUp, 4, 256, clWhite, kBlue},
      {gdDown, 4, 256, kBlue, clWhite},
      {gdLeft, 256, 4, clWhite, kBlue},
      {gdRight, 256, 4, kBlue, clWhite},
  };
  for (const Case& c : cases) {
    TManyShape shape;
    shape.SetBounds(0, 0, c.w, c.h);
    shape.SetOutlineStyle(TPenStyle::psClear);
    shape.SetGradientToColor(kBlue);  // BackColor stays white
    shape.SetFillDirection(c.d);
    shape.SetSurfaceType(stGradientFill);
    const QImage image = Render(shape);
    EXPECT_EQ(PixelColor(image, 0, 0), c.first) << c.d;
    EXPECT_EQ(PixelColor(image, c.w - 1, c.h - 1), c.last) << c.d;
    // With 256 rows (columns) band i is row (column) i.
    EXPECT_EQ(PixelColor(image, c.w > 4 ? 128 : 1, c.h > 4 ? 128 : 1), GradientStepColor(c.first, c.last, 128, 255)) << c.d;
  }
}

// A negative rounding is not an error: the whole image, outline included, must equal that of a
// shape left at its default kind.
TEST(ManyShapeTest, ANegativeCornerDrawsSquareCorners) {
  TManyShape rounded, square;
  for (TManyShape* s : {&rounded, &square}) s->SetBounds(0, 0, 30, 20);
  rounded.SetShape(gstRoundRect);
  rounded.SetRoundPerc(-30);
  EXPECT_EQ(Render(rounded), Render(square));
}

TEST(ManyShapeTest, APictureSurfaceIsTiledFromTheCorner) {
  TManyShape shape;
  shape.SetBounds(0, 0, 10, 10);
  shape.SetOutlineStyle(TPenStyle::psClear);
  shape.SetSurfaceType(stBrushImage);
  QImage blank(10, 10, QImage::Format_RGB32);
  blank.fill(Qt::white);
  // This has to run before SetImage, while the shape still has no picture.
  EXPECT_EQ(Render(shape), blank);  // an empty picture paints nothing
  // Six different colours and unequal sides make a shifted or transposed tile visible. Ten is no
  // multiple of 3, so the last column of tiles is cut off.
  QImage tile(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tile.setPixel(x, y, qRgb(x * 80, y * 200, 7));
  shape.SetImage(tile);
  const QImage image = Render(shape);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(image.pixel(x, y), tile.pixel(x % 3, y % 2)) << x << "," << y;
}

// Painting all of this shape would take more than 66 million tiles of 3 x 2, while the image shows
// only 200 x 200 pixels of it.
TEST(ManyShapeTest, AHugeTiledShapeDrawsOnlyTheTilesInSight) {
  TManyShape shape;
  shape.SetBounds(0, 0, 20000, 20000);
  shape.SetOutlineStyle(TPenStyle::psClear);
  shape.SetSurfaceType(stBrushImage);
  QImage tile(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tile.setPixel(x, y, qRgb(x * 80, y * 200, 7));
  shape.SetImage(tile);
  // The shape starts 10001 pixels up and left of the picture: the tiles stay anchored to its corner.
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // 10001 is a multiple of neither 3 nor 2, so image pixel (0, 0) must show tile pixel (2, 1);
  // tiles anchored to the image would show (0, 0) there.
  painter.translate(-10001, -10001);
  shape.Paint(painter);
  painter.end();
  // Steps of 7 and 5 share no factor with the tile's sides, so the samples still reach each of its
  // rows and columns.
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 200; x += 5)
      ASSERT_EQ(image.pixel(x, y), tile.pixel((x + 10001) % 3, (y + 10001) % 2)) << x << "," << y;
}

// The two pictures cover different paths: a star with a plain surface and shadow to the lower
// right, and a diamond with a gradient and a stippled shadow, which moves sideways only.
TEST(ManyShapeTest, SlopedShapesMatchTheirGoldenImages) {
  TManyShape star;
  star.SetBounds(0, 0, 40, 40);
  star.SetShape(gstStar);
  star.SetBackColor(0x00C0FF);
  star.SetShadowOrient(soLowerRight);
  star.SetShadowColor(clGray);
  EXPECT_TRUE(MatchesGolden(Render(star), "gp_star_shadow"));

  TManyShape diamond;
  diamond.SetBounds(0, 0, 40, 30);
  diamond.SetShape(gstDiamond);
  diamond.SetSurfaceType(stGradientFill);
  diamond.SetGradientToColor(0x802000);
  diamond.SetShadowOrient(soLowerLeft);
  diamond.SetShadowFill(sf50Percent);
  diamond.SetShadowColor(kBlue);
  EXPECT_TRUE(MatchesGolden(Render(diamond), "gp_diamond_gradient"));
}

}  // namespace
}  // namespace ravelo
