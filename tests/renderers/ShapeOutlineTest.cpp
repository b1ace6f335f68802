/*
 * Tests the two steps that turn a shape kind into geometry. ComputeShapeBox insets the control by
 * the pen and derives fractions of its width and height; BuildShapeOutline turns such a box into
 * figures to draw and a clip region made of figures joined by region operations. Parse reads the
 * expected results from a short text notation, so both columns of the large table are compared in
 * the same types as the real outline.
 */
#include "renderers/ShapeOutline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ravelo {
namespace {

TEST(ComputeShapeBoxTest, InsetsByThePenAndCentresTheSquareKinds) {
  struct Case {
    // The pen cases from 1 up fit width - pen + 1: 65 with pen 3 gives 63, moved in by 3 / 2 = 1.
    // Square kinds take the shorter side and centre it: 100 x 60 gives 60 with L = (100 - 60) / 2
    // = 20, and 40 x 100 gives T = 30.
    int width, height, pen;
    TpimShapeType shape;
    int L, T, W, H;
  } cases[] = {
      {65, 65, 0, pstRectangle, 0, 0, 65, 65},  // no pen: the whole control
      {65, 65, 1, pstRectangle, 0, 0, 65, 65},
      {65, 65, 3, pstRectangle, 1, 1, 63, 63},
      {100, 60, 1, pstCircle, 20, 0, 60, 60},
      {100, 40, 1, pstSquare, 30, 0, 40, 40},
      {40, 100, 1, pstRoundSquare, 0, 30, 40, 40},
      {3, 3, 1, pstUBarUp, 0, 0, 3, 3},
  };
  for (const Case& c : cases) {
    const TShapeBox b = ComputeShapeBox(c.width, c.height, c.pen, c.shape);
    EXPECT_EQ((std::vector<int>{b.L, b.T, b.W, b.H}), (std::vector<int>{c.L, c.T, c.W, c.H})) << c.shape;
    // R and B are the last pixels inside, not one past: the 63 wide box at L = 1 has R = 63.
    EXPECT_EQ(b.R, b.L + b.W - 1);
    EXPECT_EQ(b.B, b.T + b.H - 1);
    // Integer division: 65 / 4 is 16 and 3 / 4 is 0.
    EXPECT_EQ(b.W4, b.W / 4);
  }
}

// "P x,y x,y ..." polygon, "R", "E" corners, "O" corners and corner size, "A" corners and the
// two ray points; "|" separates figures drawn in turn, "+", "&", "^" join clip parts by union,
// intersection and exclusive-or.
struct Parsed {
  // Both lists have one entry per figure: ops[i] says how figures[i] joins the region made by
  // those before it.
  std::vector<TShapeFigure> figures;
  std::vector<TRegionOp> ops;
};

Parsed Parse(const std::string& text) {
  Parsed out;
  std::istringstream in(text);
  std::string token;
  // Holds the last separator read; it is used when the next figure letter comes, not at once.
  TRegionOp op = TRegionOp::Copy;
  while (in >> token) {
    if (token == "|" || token == "+" || token == "&" || token == "^") {
      // A "|" also ends up as Xor, which has no effect because the drawn column is compared by its
      // figures alone.
      op = token == "+" ? TRegionOp::Union : token == "&" ? TRegionOp::Intersect : TRegionOp::Xor;
      continue;
    }
    // A lone letter starts a figure. The cast matters, as std::isalpha is undefined for negative
    // char values.
    if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0]))) {
      // Any letter other than P, R, E and O is taken as a pie.
      const TFigureKind kind = token == "P" ? TFigureKind::Polygon : token == "R" ? TFigureKind::Rectangle
                               : token == "E" ? TFigureKind::Ellipse : token == "O" ? TFigureKind::RoundRect
                                              : TFigureKind::Pie;
      out.figures.push_back({kind, {}, {}});
      // The first figure starts the region and so gets Copy; two ellipses joined by "^" yield
      // Copy, Xor.
      out.ops.push_back(out.ops.empty() ? TRegionOp::Copy : op);
      continue;
    }
    const auto comma = token.find(',');
    if (comma == std::string::npos) {
      // A number without a comma is a corner size for both directions: 15 gives 15 x 15. A letter
      // must have come first, since back() on an empty list is undefined.
      const int corner = std::stoi(token);
      out.figures.back().corner = QSize(corner, corner);
    } else {
      // The token 103,64 becomes the point (103, 64); std::stoi throws on text that is no number,
      // which fails the test.
      out.figures.back().points.emplace_back(std::stoi(token.substr(0, comma)), std::stoi(token.substr(comma + 1)));
    }
  }
  return out;
}

// The expected coordinates can be worked out from the box. For example, pstArrowRight has its tip
// at (102, 33), which is R and T + H2 = 3 + 30; its head begins at R - W4 = 102 - 25 = 77, and its
// shaft runs from 33 - H16 = 30 to 33 + H16 = 36.
TEST(BuildShapeOutlineTest, GivesEveryKindItsFiguresAndClipRegion) {
  // A box at (2, 3), 101 x 61: W2 50, W3 33, W4 25, W8 12, W16 6; H2 30, H3 20, H4 15, H8 7,
  // H16 3; R 102, B 63; S 61.
  const TShapeBox box{2, 3, 101, 61, 61, 50, 33, 25, 12, 6, 30, 20, 15, 7, 3, 102, 63};
  struct Case {
    TpimShapeType shape;
    // Polygon points lie on R and B, but a lone rectangle, rounded rectangle or ellipse ends at
    // 103,64, which is R + 1 and B + 1. Composed kinds such as pstTorus end at 102,63 instead. For
    // the pies the order of the ray points picks the half: top then bottom is the left half in
    // pstBowlLeft, bottom then top the right half in pstBowlRight.
    const char* figures;
    // The clip can differ from the drawn figures. Cubes draw inner edges but clip to a six-point
    // outer outline; bowls draw a pie but clip to an ellipse cut by a rectangle. Kinds with holes
    // use exclusive-or: a hole lies inside the outer figure and apart from other holes, so its
    // area drops out. The clouds use union, as exclusive-or would cut out their overlap.
    const char* clip;
  } cases[] = {
      {pstRectangle, "R 2,3 103,64",
       "R 2,3 103,64"},
      {pstSquare, "R 2,3 103,64",
       "R 2,3 103,64"},
      {pstRoundRect, "O 2,3 103,64 15",
       "O 2,3 103,64 15"},
      {pstRoundSquare, "O 2,3 103,64 15",
       "O 2,3 103,64 15"},
      {pstEllipse, "E 2,3 103,64",
       "E 2,3 103,64"},
      {pstCircle, "E 2,3 103,64",
       "E 2,3 103,64"},
      {pstValve, "P 2,3 102,63 102,3 2,63",
       "P 2,3 102,63 102,3 2,63"},
      {pstValveUp, "P 2,3 102,3 2,63 102,63",
       "P 2,3 102,3 2,63 102,63"},
      {pstHouse, "P 52,3 102,33 102,63 2,63 2,33",
       "P 52,3 102,33 102,63 2,63 2,33"},
      {pstTriangleRight, "P 2,3 102,33 2,63",
       "P 2,3 102,33 2,63"},
      {pstTriangleUp, "P 52,3 102,63 2,63",
       "P 52,3 102,63 2,63"},
      {pstTriangleLeft, "P 102,3 102,63 2,33",
       "P 102,3 102,63 2,33"},
      {pstTriangleDown, "P 2,3 102,3 52,63",
       "P 2,3 102,3 52,63"},
      {pstArrowRight, "P 2,30 77,30 77,3 102,33 77,63 77,36 2,36",
       "P 2,30 77,30 77,3 102,33 77,63 77,36 2,36"},
      {pstArrowUp, "P 46,63 46,18 2,18 52,3 102,18 58,18 58,63",
       "P 46,63 46,18 2,18 52,3 102,18 58,18 58,63"},
      {pstArrowLeft, "P 102,30 27,30 27,3 2,33 27,63 27,36 102,36",
       "P 102,30 27,30 27,3 2,33 27,63 27,36 102,36"},
      {pstArrowDown, "P 46,3 46,48 2,48 52,63 102,48 58,48 58,3",
       "P 46,3 46,48 2,48 52,63 102,48 58,48 58,3"},
      {pstArrowUpDown, "P 52,3 2,10 14,10 14,56 2,56 52,63 102,56 90,56 90,10 102,10",
       "P 52,3 2,10 14,10 14,56 2,56 52,63 102,56 90,56 90,10 102,10"},
      {pstArrowLeftRight, "P 2,33 14,63 14,56 90,56 90,63 102,33 90,3 90,10 14,10 14,3",
       "P 2,33 14,63 14,56 90,56 90,63 102,33 90,3 90,10 14,10 14,3"},
      {pstDiamond, "P 52,3 102,33 52,63 2,33",
       "P 52,3 102,33 52,63 2,33"},
      {pstOctagon, "P 35,3 69,3 102,23 102,43 69,63 35,63 2,43 2,23",
       "P 35,3 69,3 102,23 102,43 69,63 35,63 2,43 2,23"},
      {pstHexagon, "P 52,3 102,18 102,48 52,63 2,48 2,18",
       "P 52,3 102,18 102,48 52,63 2,48 2,18"},
      {pstHexagonFlat, "P 27,3 77,3 102,33 77,63 27,63 2,33",
       "P 27,3 77,3 102,33 77,63 27,63 2,33"},
      {pstUBarUp, "P 2,3 2,63 102,63 102,3 77,3 77,48 27,48 27,3",
       "P 2,3 2,63 102,63 102,3 77,3 77,48 27,48 27,3"},
      {pstUBarLeft, "P 2,3 102,3 102,63 2,63 2,48 77,48 77,18 2,18",
       "P 2,3 102,3 102,63 2,63 2,48 77,48 77,18 2,18"},
      {pstUBarDown, "P 2,3 2,63 27,63 27,18 77,18 77,63 102,63 102,3",
       "P 2,3 2,63 27,63 27,18 77,18 77,63 102,63 102,3"},
      {pstUBarRight, "P 2,3 2,63 102,63 102,48 27,48 27,18 102,18 102,3",
       "P 2,3 2,63 102,63 102,48 27,48 27,18 102,18 102,3"},
      {pstChairLeft, "P 102,3 77,3 77,33 2,33 2,63 27,63 27,48 77,48 77,63 102,63",
       "P 102,3 77,3 77,33 2,33 2,63 27,63 27,48 77,48 77,63 102,63"},
      {pstChairRight, "P 2,3 27,3 27,33 102,33 102,63 77,63 77,48 27,48 27,63 2,63",
       "P 2,3 27,3 27,33 102,33 102,63 77,63 77,48 27,48 27,63 2,63"},
      {pstBowlLeft, "A 2,3 103,64 52,3 52,64",
       "E 2,3 103,64 & R 2,3 52,64"},
      {pstBowlRight, "A 2,3 103,64 52,64 52,3",
       "E 2,3 103,64 & R 52,3 103,64"},
      {pstBowlDown, "A 2,3 103,64 2,33 103,33",
       "E 2,3 103,64 & R 2,33 103,64"},
      {pstBowlUp, "A 2,3 103,64 103,33 2,33",
       "E 2,3 103,64 & R 2,3 103,33"},
      {pstIBar, "P 2,3 102,3 102,18 77,18 77,48 102,48 102,63 2,63 2,48 27,48 27,18 2,18",
       "P 2,3 102,3 102,18 77,18 77,48 102,48 102,63 2,63 2,48 27,48 27,18 2,18"},
      {pstHBar, "P 2,3 27,3 27,18 77,18 77,3 102,3 102,63 77,63 77,48 27,48 27,63 2,63",
       "P 2,3 27,3 27,18 77,18 77,3 102,3 102,63 77,63 77,48 27,48 27,63 2,63"},
      {pst4Point, "P 2,3 52,18 102,3 77,33 102,63 52,48 2,63 27,33",
       "P 2,3 52,18 102,3 77,33 102,63 52,48 2,63 27,33"},
      {pstWaggle, "P 2,3 27,10 52,3 77,10 102,3 90,18 102,33 90,48 102,63 77,56 52,63 27,56 2,63 14,48 2,33 14,18",
       "P 2,3 27,10 52,3 77,10 102,3 90,18 102,33 90,48 102,63 77,56 52,63 27,56 2,63 14,48 2,33 14,18"},
      {pstCloudLeft, "E 2,3 77,48 | E 27,18 102,63",
       "E 2,3 77,48 + E 27,18 102,63"},
      {pstCloudRight, "E 27,3 102,48 | E 2,18 77,63",
       "E 27,3 102,48 + E 2,18 77,63"},
      {pstDoubleOval, "E 2,3 52,63 | E 52,3 102,63",
       "E 2,3 52,63 + E 52,3 102,63"},
      {pstDoubleOvalV, "E 2,3 102,33 | E 2,33 102,63",
       "E 2,3 102,33 + E 2,33 102,63"},
      {pstTorus, "E 2,3 102,63 | E 27,18 77,48",
       "E 2,3 102,63 ^ E 27,18 77,48"},
      {pstFrame, "R 2,3 102,63 | R 27,18 77,48",
       "R 2,3 102,63 ^ R 27,18 77,48"},
      {pstFrameNarrow, "R 2,3 102,63 | R 14,10 90,56",
       "R 2,3 102,63 ^ R 14,10 90,56"},
      {pstLBarUpLeft, "P 2,3 102,3 102,18 27,18 27,63 2,63",
       "P 2,3 102,3 102,18 27,18 27,63 2,63"},
      {pstLBarUpRight, "P 2,3 102,3 102,63 87,63 87,18 2,18",
       "P 2,3 102,3 102,63 87,63 87,18 2,18"},
      {pstLBarLeft, "P 2,3 2,63 102,63 102,48 27,48 27,3",
       "P 2,3 2,63 102,63 102,48 27,48 27,3"},
      {pstLBarRight, "P 102,3 102,63 2,63 2,48 87,48 87,3",
       "P 102,3 102,63 2,63 2,48 87,48 87,3"},
      {pst2HoleHoriz, "E 2,3 102,63 | E 14,18 40,48 | E 64,18 90,48",
       "E 2,3 102,63 ^ E 14,18 40,48 ^ E 64,18 90,48"},
      {pst2HoleVert, "E 2,3 102,63 | E 27,10 77,26 | E 27,40 77,56",
       "E 2,3 102,63 ^ E 27,10 77,26 ^ E 27,40 77,56"},
      {pstCubeUpRight, "P 69,23 2,23 2,63 69,63 69,23 102,3 102,43 69,63 69,23 2,23 35,3 102,3",
       "P 2,63 69,63 102,43 102,3 35,3 2,23"},
      {pstCubeUpLeft, "P 35,23 102,23 102,63 35,63 35,23 2,3 2,43 35,63 35,23 102,23 69,3 2,3",
       "P 2,3 2,43 35,63 102,63 102,23 69,3"},
      {pstCubeDownRight, "P 69,43 2,43 2,3 69,3 69,43 69,3 102,23 102,63 69,43 2,43 35,63 102,63",
       "P 2,3 2,43 35,63 102,63 102,23 69,3"},
      {pstCubeDownLeft, "P 35,43 102,43 102,3 35,3 35,43 35,3 2,23 2,63 35,43 102,43 69,63 2,63",
       "P 2,23 2,63 69,63 102,43 102,3 35,3"},
      {pstCubeHalf, "P 69,43 2,43 2,63 69,63 69,43 102,23 102,43 69,63 69,43 2,43 35,23 102,23",
       "P 2,63 69,63 102,43 102,23 35,23 2,43"},
      {pstRoofRight, "P 69,63 69,23 2,63 69,63 102,43 102,3 69,23",
       "P 2,63 69,63 102,43 102,3 69,23"},
      {pstRoofLeft, "P 2,23 2,63 69,63 2,23 35,3 102,43 69,63",
       "P 2,23 2,63 69,63 102,43 35,3"},
      {pstRoofFront, "P 69,63 102,3 35,3 2,63 69,63 102,43 102,3",
       "P 2,63 69,63 102,43 102,3 35,3"},
      {pstRoofBack, "P 69,63 69,3 2,3 2,63 69,63 102,43 69,3",
       "P 2,63 69,63 102,43 69,3 2,3"},
      {pstPyramid, "P 69,63 52,3 2,63 69,63 102,43 52,3",
       "P 2,63 69,63 102,43 52,3"},
      {pstMoret, "P 2,3 2,18 14,18 14,48 2,48 2,63 27,63 27,56 77,56 77,63 102,63 102,48 90,48 90,18 102,18 102,3 77,3 77,10 27,10 27,3",
       "P 2,3 2,18 14,18 14,48 2,48 2,63 27,63 27,56 77,56 77,63 102,63 102,48 90,48 90,18 102,18 102,3 77,3 77,10 27,10 27,3"},
      {pstZ, "P 2,3 2,18 69,18 2,48 2,63 102,63 102,48 35,48 102,18 102,3",
       "P 2,3 2,18 69,18 2,48 2,63 102,63 102,48 35,48 102,18 102,3"},
      {pstN, "P 2,3 2,63 27,63 27,23 77,63 102,63 102,3 77,3 77,43 27,3",
       "P 2,3 2,63 27,63 27,23 77,63 102,63 102,3 77,3 77,43 27,3"},
      {pstMatta, "P 2,3 2,18 52,33 2,48 2,63 27,63 52,33 77,63 102,63 102,48 52,33 102,18 102,3 77,3 52,33 27,3",
       "P 2,3 2,18 52,33 2,48 2,63 27,63 52,33 77,63 102,63 102,48 52,33 102,18 102,3 77,3 52,33 27,3"},
      {pstPistacheTop, "E 2,3 102,63 | R 2,33 102,63",
       "E 2,3 102,63 + R 2,33 102,63"},
      {pstPistacheBottom, "E 2,3 102,63 | R 2,3 102,33",
       "E 2,3 102,63 + R 2,3 102,33"},
      {pstPistacheLeft, "E 2,3 102,63 | R 52,3 102,63",
       "E 2,3 102,63 + R 52,3 102,63"},
      {pstPistacheRight, "E 2,3 102,63 | R 2,3 52,63",
       "E 2,3 102,63 + R 2,3 52,63"},
      {pst1Hole, "R 2,3 102,63 | E 27,18 77,48",
       "R 2,3 102,63 ^ E 27,18 77,48"},
      {pst1HoleBig, "R 2,3 102,63 | E 14,10 90,56",
       "R 2,3 102,63 ^ E 14,10 90,56"},
      {pstflower, "E 2,23 52,43 | E 35,3 69,33 | E 52,23 102,43 | E 35,33 69,63",
       "E 2,23 52,43 + E 35,3 69,33 + E 52,23 102,43 + E 35,33 69,64"},
      {pstFatArrowUp, "P 14,63 14,10 2,10 52,3 102,10 90,10 90,63",
       "P 14,63 14,10 2,10 52,3 102,10 90,10 90,63"},
      {pstFatArrowLeft, "P 102,10 14,10 14,3 2,33 14,63 14,56 102,56",
       "P 102,10 14,10 14,3 2,33 14,63 14,56 102,56"},
      {pstFatArrowDown, "P 14,3 14,56 2,56 52,63 102,56 90,56 90,3",
       "P 14,3 14,56 2,56 52,63 102,56 90,56 90,3"},
      {pstFatArrowRight, "P 2,10 90,10 90,3 102,33 90,63 90,56 2,56",
       "P 2,10 90,10 90,3 102,33 90,63 90,56 2,56"},
  };
  // A row lost from the table would otherwise go unnoticed; pstUser has no row and is tested
  // below.
  ASSERT_EQ(std::size(cases), 75u);
  for (const Case& c : cases) {
    const TShapeOutline outline = BuildShapeOutline(c.shape, box);
    // List order counts, since later figures are drawn over earlier ones.
    EXPECT_EQ(outline.figures, Parse(c.figures).figures) << c.shape;
    const Parsed clip = Parse(c.clip);
    // Stops the test on a mismatch, because the loop below indexes outline.clip by the expected
    // count.
    ASSERT_EQ(outline.clip.size(), clip.figures.size()) << c.shape;
    for (std::size_t i = 0; i < clip.figures.size(); ++i) {
      EXPECT_EQ(outline.clip[i].figure, clip.figures[i]) << c.shape << " clip part " << i;
      EXPECT_EQ(outline.clip[i].op, clip.ops[i]) << c.shape << " clip part " << i;
    }
  }
  // A pstUser outline has no figures, so code that uses the list must cope with an empty one.
  EXPECT_TRUE(BuildShapeOutline(pstUser, box).figures.empty());
}

TEST(BuildShapeOutlineTest, TinyBoxesCollapseWithoutFailing) {
  // Narrower than 4 pixels W4 is 0, so a bar is its outer rectangle traced twice.
  const TShapeBox box = ComputeShapeBox(3, 3, 1, pstIBar);
  const TShapeOutline outline = BuildShapeOutline(pstIBar, box);
  // With W = H = 3, L and T are 0 and R and B are 2; W4 and H4 being 0, R - W4 is 2 and L + W4 is
  // 0, so no point falls between. at() throws if the outline has no figure.
  for (const QPoint& p : outline.figures.at(0).points) {
    EXPECT_TRUE(p.x() == 0 || p.x() == 2);
    EXPECT_TRUE(p.y() == 0 || p.y() == 2);
  }
}

}  // namespace
}  // namespace ravelo
