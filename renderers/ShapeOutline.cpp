/*
 * Turns a shape type and a control size into figures to draw and a region to clip to.
 * ComputeShapeBox first reduces the size to a box that leaves room for the pen, and
 * BuildShapeOutline places vertices and bounding boxes on that box and its fractions. The result
 * holds two separate lists: the figures, which DrawFigure draws one at a time, and the clip parts,
 * which ClipRegion combines from first to last. The lists often hold the same figures, but differ
 * where a drawn path retraces edges or where a pie is drawn.
 */
#include "renderers/ShapeOutline.h"

#include <QPainter>

#include <algorithm>

namespace ravelo {
namespace {

TShapeFigure Poly(std::initializer_list<QPoint> points) { return {TFigureKind::Polygon, points, {}}; }
// For every kind except Polygon, points[0] and points[1] are two opposite corners of the bounding
// box. FigureRegion and DrawFigure index them without checking the size.
TShapeFigure Rect(int x1, int y1, int x2, int y2) { return {TFigureKind::Rectangle, {{x1, y1}, {x2, y2}}, {}}; }
TShapeFigure Ell(int x1, int y1, int x2, int y2) { return {TFigureKind::Ellipse, {{x1, y1}, {x2, y2}}, {}}; }
TShapeFigure RRect(int x1, int y1, int x2, int y2, int corner) {
  return {TFigureKind::RoundRect, {{x1, y1}, {x2, y2}}, QSize(corner, corner)};
}
// Points 2 and 3 hold the start and end of the arc, which DrawFigure passes on after the box.
TShapeFigure Pie(int x1, int y1, int x2, int y2, QPoint from, QPoint to) {
  return {TFigureKind::Pie, {{x1, y1}, {x2, y2}, from, to}, {}};
}

// One figure that is also its own clip region.
TShapeOutline Same(TShapeFigure figure) { return {{figure}, {{TRegionOp::Copy, figure}}}; }

// Figures drawn in order; the clip region combines the same figures with op.
TShapeOutline Combined(std::vector<TShapeFigure> figures, TRegionOp op) {
  TShapeOutline outline{figures, {}};
  // The first part must be Copy, since it replaces the empty region that ClipRegion starts with.
  // For three figures and Xor the list becomes Copy, Xor, Xor.
  for (const TShapeFigure& f : figures) outline.clip.push_back({outline.clip.empty() ? TRegionOp::Copy : op, f});
  return outline;
}

// A polygon that retraces inner edges, clipped to its silhouette.
TShapeOutline Faces(TShapeFigure figure, TShapeFigure silhouette) {
  // The first argument is only drawn and the second only clips, so a change to a solid's outer
  // corners has to be made in both.
  return {{std::move(figure)}, {{TRegionOp::Copy, std::move(silhouette)}}};
}

QRegion FigureRegion(const TShapeFigure& f) {
  const std::vector<QPoint>& p = f.points;
  switch (f.kind) {
    case TFigureKind::Polygon: return PolygonRegion(p);
    case TFigureKind::Rectangle: return RectRegion(p[0].x(), p[0].y(), p[1].x(), p[1].y());
    case TFigureKind::Ellipse: return EllipseRegion(p[0].x(), p[0].y(), p[1].x(), p[1].y());
    case TFigureKind::RoundRect:
      return RoundRectRegion(p[0].x(), p[0].y(), p[1].x(), p[1].y(), f.corner.width(), f.corner.height());
    // A pie yields the empty region below, so a shape drawn as a pie has to describe its clip with
    // other figures, as the bowls do.
    case TFigureKind::Pie: break;  // no kind clips to a pie
  }
  return QRegion();
}

}  // namespace

TShapeBox ComputeShapeBox(int width, int height, int penWidth, TpimShapeType shape) {
  TShapeBox b;
  // Half the pen width is kept free so that a line centred on the edge stays inside. With width
  // 100 and pen 5, L is 2, W is 96 and R is 97: the line covers 0 to 4 on the left and 95 to 99 on
  // the right.
  b.L = b.T = penWidth / 2;
  // Pen 0 is a case of its own, because the general formula would give width + 1. Pens 0 and 1
  // therefore produce the same box.
  b.W = penWidth == 0 ? width : width - penWidth + 1;
  b.H = penWidth == 0 ? height : height - penWidth + 1;
  b.S = std::min(b.W, b.H);
  // These three use the largest square, centred in the box. For 100 x 60 with pen 1, S is 60, L
  // becomes 20 and R 79. This must come before the fractions below, which have to be taken from
  // the final W and H.
  if (shape == pstSquare || shape == pstRoundSquare || shape == pstCircle) {
    b.L += (b.W - b.S) / 2;
    b.T += (b.H - b.S) / 2;
    b.W = b.H = b.S;
  }
  // Integer division drops the remainder, so four times W4 can be less than W. Outlines therefore
  // measure from both L and R instead of adding fractions up across the box.
  b.W2 = b.W / 2, b.W3 = b.W / 3, b.W4 = b.W / 4, b.W8 = b.W / 8, b.W16 = b.W / 16;
  b.H2 = b.H / 2, b.H3 = b.H / 3, b.H4 = b.H / 4, b.H8 = b.H / 8, b.H16 = b.H / 16;
  // R and B are the last pixel inside the box, one less than L + W and T + H.
  b.R = b.L + b.W - 1;
  b.B = b.T + b.H - 1;
  return b;
}

TShapeOutline BuildShapeOutline(TpimShapeType shape, const TShapeBox& box) {
  // The names bind to the fields of TShapeBox by position, not by name, so this list must keep the
  // order in which the struct declares them.
  const auto& [L, T, W, H, S, W2, W3, W4, W8, W16, H2, H3, H4, H8, H16, R, B] = box;
  switch (shape) {
    case pstRectangle:
    // The simple box figures extend to L + W and T + H, one beyond the R and B that the polygons
    // use as their last vertex.
    case pstSquare: return Same(Rect(L, T, L + W, T + H));
    case pstRoundRect:
    case pstRoundSquare: return Same(RRect(L, T, L + W, T + H, S / 4));
    case pstEllipse:
    case pstCircle: return Same(Ell(L, T, L + W, T + H));
    // The two diagonals cross in the centre, leaving one triangle on the left side and one on the
    // right. In pstValveUp the other point order puts them at the top and bottom.
    case pstValve: return Same(Poly({{L, T}, {R, B}, {R, T}, {L, B}}));
    case pstValveUp: return Same(Poly({{L, T}, {R, T}, {L, B}, {R, B}}));
    case pstHouse: return Same(Poly({{L + W2, T}, {R, T + H2}, {R, B}, {L, B}, {L, T + H2}}));
    case pstTriangleRight: return Same(Poly({{L, T}, {R, T + H2}, {L, B}}));
    case pstTriangleUp: return Same(Poly({{L + W2, T}, {R, B}, {L, B}}));
    case pstTriangleLeft: return Same(Poly({{R, T}, {R, B}, {L, T + H2}}));
    case pstTriangleDown: return Same(Poly({{L, T}, {R, T}, {L + W2, B}}));
    case pstArrowRight:
      // The head is W4 deep and takes the full height; the shaft reaches H16 to either side of the
      // middle. With H = 160 the shaft is 20 high.
      return Same(Poly({{L, T + H2 - H16}, {R - W4, T + H2 - H16}, {R - W4, T}, {R, T + H2}, {R - W4, B},
                        {R - W4, T + H2 + H16}, {L, T + H2 + H16}}));
    case pstArrowUp:
      return Same(Poly({{L + W2 - W16, B}, {L + W2 - W16, T + H4}, {L, T + H4}, {L + W2, T}, {R, T + H4},
                        {L + W2 + W16, T + H4}, {L + W2 + W16, B}}));
    case pstArrowLeft:
      return Same(Poly({{R, T + H2 - H16}, {L + W4, T + H2 - H16}, {L + W4, T}, {L, T + H2}, {L + W4, B},
                        {L + W4, T + H2 + H16}, {R, T + H2 + H16}}));
    case pstArrowDown:
      return Same(Poly({{L + W2 - W16, T}, {L + W2 - W16, B - H4}, {L, B - H4}, {L + W2, B}, {R, B - H4},
                        {L + W2 + W16, B - H4}, {L + W2 + W16, T}}));
    case pstArrowUpDown:
      // Both heads are H8 deep and the shaft is inset by W8 on each side. In an 80 x 80 box at the
      // origin it runs from 10 to 69 both across and down.
      return Same(Poly({{L + W2, T}, {L, T + H8}, {L + W8, T + H8}, {L + W8, B - H8}, {L, B - H8}, {L + W2, B},
                        {R, B - H8}, {R - W8, B - H8}, {R - W8, T + H8}, {R, T + H8}}));
    case pstArrowLeftRight:
      return Same(Poly({{L, T + H2}, {L + W8, B}, {L + W8, B - H8}, {R - W8, B - H8}, {R - W8, B}, {R, T + H2},
                        {R - W8, T}, {R - W8, T + H8}, {L + W8, T + H8}, {L + W8, T}}));
    case pstDiamond: return Same(Poly({{L + W2, T}, {R, T + H2}, {L + W2, B}, {L, T + H2}}));
    case pstOctagon:
      return Same(Poly({{L + W3, T}, {R - W3, T}, {R, T + H3}, {R, B - H3}, {R - W3, B}, {L + W3, B}, {L, B - H3},
                        {L, T + H3}}));
    case pstHexagon:
      return Same(Poly({{L + W2, T}, {R, T + H4}, {R, B - H4}, {L + W2, B}, {L, B - H4}, {L, T + H4}}));
    case pstHexagonFlat:
      return Same(Poly({{L + W4, T}, {R - W4, T}, {R, T + H2}, {R - W4, B}, {L + W4, B}, {L, T + H2}}));
    case pstUBarUp:
      // The path goes round the outside first and comes back along the inside of the arms, which
      // are W4 wide above a base H4 thick. The other U bars do the same with the opening on
      // another side.
      return Same(Poly({{L, T}, {L, B}, {R, B}, {R, T}, {R - W4, T}, {R - W4, B - H4}, {L + W4, B - H4},
                        {L + W4, T}}));
    case pstUBarLeft:
      return Same(Poly({{L, T}, {R, T}, {R, B}, {L, B}, {L, B - H4}, {R - W4, B - H4}, {R - W4, T + H4},
                        {L, T + H4}}));
    case pstUBarDown:
      return Same(Poly({{L, T}, {L, B}, {L + W4, B}, {L + W4, T + H4}, {R - W4, T + H4}, {R - W4, B}, {R, B},
                        {R, T}}));
    case pstUBarRight:
      return Same(Poly({{L, T}, {L, B}, {R, B}, {R, B - H4}, {L + W4, B - H4}, {L + W4, T + H4}, {R, T + H4},
                        {R, T}}));
    case pstChairLeft:
      // The back is a full-height bar W4 wide on the right, the seat lies between T + H2 and B -
      // H4, and the front leg is W4 wide on the left.
      return Same(Poly({{R, T}, {R - W4, T}, {R - W4, T + H2}, {L, T + H2}, {L, B}, {L + W4, B}, {L + W4, B - H4},
                        {R - W4, B - H4}, {R - W4, B}, {R, B}}));
    case pstChairRight:
      return Same(Poly({{L, T}, {L + W4, T}, {L + W4, T + H2}, {R, T + H2}, {R, B}, {R - W4, B}, {R - W4, B - H4},
                        {L + W4, B - H4}, {L + W4, B}, {L, B}}));
    case pstBowlLeft:
    case pstBowlRight:
    case pstBowlDown:
    case pstBowlUp: {
      const QPoint top(L + W2, T), bottom(L + W2, T + H), left(L, T + H2), right(L + W, T + H2);
      struct Bowl {
        QPoint from, to;
        TShapeFigure half;
      };
      const Bowl bowls[] = {
          {top, bottom, Rect(L, T, L + W2, T + H)},
          {bottom, top, Rect(L + W2, T, L + W, T + H)},
          {left, right, Rect(L, T + H2, L + W, T + H)},
          {right, left, Rect(L, T, L + W, T + H2)},
      };
      // The enumerators must stay consecutive in the order Left, Right, Down, Up, because the
      // offset from pstBowlLeft is the table index: pstBowlDown is 2 and picks the left-to-right
      // arc with the lower half.
      const Bowl& bowl = bowls[shape - pstBowlLeft];
      // The clip is the whole ellipse cut down to the half holding the arc, which gives the pie's
      // area without needing a pie region.
      return {{Pie(L, T, L + W, T + H, bowl.from, bowl.to)},
              {{TRegionOp::Copy, Ell(L, T, L + W, T + H)}, {TRegionOp::Intersect, bowl.half}}};
    }
    case pstIBar:
      return Same(Poly({{L, T}, {R, T}, {R, T + H4}, {R - W4, T + H4}, {R - W4, B - H4}, {R, B - H4}, {R, B},
                        {L, B}, {L, B - H4}, {L + W4, B - H4}, {L + W4, T + H4}, {L, T + H4}}));
    case pstHBar:
      return Same(Poly({{L, T}, {L + W4, T}, {L + W4, T + H4}, {R - W4, T + H4}, {R - W4, T}, {R, T}, {R, B},
                        {R - W4, B}, {R - W4, B - H4}, {L + W4, B - H4}, {L + W4, B}, {L, B}}));
    case pst4Point:
      // The tips are the four corners of the box; between them the outline dips in by a quarter of
      // the height or width at the middle of each side.
      return Same(Poly({{L, T}, {L + W2, T + H4}, {R, T}, {R - W4, T + H2}, {R, B}, {L + W2, B - H4}, {L, B},
                        {L + W4, T + H2}}));
    case pstWaggle:
      return Same(Poly({{L, T}, {L + W4, T + H8}, {L + W2, T}, {R - W4, T + H8}, {R, T}, {R - W8, T + H4},
                        {R, T + H2}, {R - W8, B - H4}, {R, B}, {R - W4, B - H8}, {L + W2, B}, {L + W4, B - H8},
                        {L, B}, {L + W8, B - H4}, {L, T + H2}, {L + W8, T + H4}}));
    // Each oval is inset by a quarter on two sides, so the two overlap in the middle. Union keeps
    // the overlap in the clip, where Xor would cut it out.
    case pstCloudLeft: return Combined({Ell(L, T, R - W4, B - H4), Ell(L + W4, T + H4, R, B)}, TRegionOp::Union);
    case pstCloudRight: return Combined({Ell(L + W4, T, R, B - H4), Ell(L, T + H4, R - W4, B)}, TRegionOp::Union);
    case pstDoubleOval: return Combined({Ell(L, T, L + W2, B), Ell(L + W2, T, R, B)}, TRegionOp::Union);
    case pstDoubleOvalV: return Combined({Ell(L, T, R, T + H2), Ell(L, T + H2, R, B)}, TRegionOp::Union);
    // The inner figure lies wholly within the outer one, so Xor removes it and leaves a ring. In a
    // box 100 wide at the origin the hole's bounds run from 25 to 74.
    case pstTorus: return Combined({Ell(L, T, R, B), Ell(L + W4, T + H4, R - W4, B - H4)}, TRegionOp::Xor);
    case pstFrame: return Combined({Rect(L, T, R, B), Rect(L + W4, T + H4, R - W4, B - H4)}, TRegionOp::Xor);
    case pstFrameNarrow: return Combined({Rect(L, T, R, B), Rect(L + W8, T + H8, R - W8, B - H8)}, TRegionOp::Xor);
    case pstLBarUpLeft: return Same(Poly({{L, T}, {R, T}, {R, T + H4}, {L + W4, T + H4}, {L + W4, B}, {L, B}}));
    case pstLBarUpRight: return Same(Poly({{L, T}, {R, T}, {R, B}, {R - H4, B}, {R - H4, T + H4}, {L, T + H4}}));
    case pstLBarLeft: return Same(Poly({{L, T}, {L, B}, {R, B}, {R, B - H4}, {L + W4, B - H4}, {L + W4, T}}));
    case pstLBarRight: return Same(Poly({{R, T}, {R, B}, {L, B}, {L, B - H4}, {R - H4, B - H4}, {R - H4, T}}));
    case pst2HoleHoriz:
      // Each hole keeps W8 away from the middle and from the outer edge, so the holes never meet
      // and Xor removes both. With W = 80 and L = 0 they span 10 to 30 and 50 to 69.
      return Combined({Ell(L, T, R, B), Ell(L + W8, T + H4, L + W2 - W8, B - H4), Ell(L + W2 + W8, T + H4, R - W8, B - H4)},
                      TRegionOp::Xor);
    case pst2HoleVert:
      return Combined({Ell(L, T, R, B), Ell(L + W4, T + H8, R - W4, T + H2 - H8), Ell(L + W4, T + H2 + H8, R - W4, B - H8)},
                      TRegionOp::Xor);
    case pstCubeUpRight:
      // One closed path draws three faces: the front, the right side, then the top, each starting
      // from the corner they share, (R - W3, T + H3). With W = H = 90 at the origin that corner is
      // (59, 30). The silhouette lists just the six outer corners.
      return Faces(Poly({{R - W3, T + H3}, {L, T + H3}, {L, B}, {R - W3, B}, {R - W3, T + H3}, {R, T}, {R, B - H3},
                         {R - W3, B}, {R - W3, T + H3}, {L, T + H3}, {L + W3, T}, {R, T}}),
                   Poly({{L, B}, {R - W3, B}, {R, B - H3}, {R, T}, {L + W3, T}, {L, T + H3}}));
    case pstCubeUpLeft:
      return Faces(Poly({{L + W3, T + H3}, {R, T + H3}, {R, B}, {L + W3, B}, {L + W3, T + H3}, {L, T}, {L, B - H3},
                         {L + W3, B}, {L + W3, T + H3}, {R, T + H3}, {R - W3, T}, {L, T}}),
                   Poly({{L, T}, {L, B - H3}, {L + W3, B}, {R, B}, {R, T + H3}, {R - W3, T}}));
    case pstCubeDownRight:
      // The front face is now at the upper left, with the side and bottom faces behind it. The
      // silhouette equals that of pstCubeUpLeft; only the inner edges tell the two apart.
      return Faces(Poly({{R - W3, B - H3}, {L, B - H3}, {L, T}, {R - W3, T}, {R - W3, B - H3}, {R - W3, T}, {R, T + H3},
                         {R, B}, {R - W3, B - H3}, {L, B - H3}, {L + W3, B}, {R, B}}),
                   Poly({{L, T}, {L, B - H3}, {L + W3, B}, {R, B}, {R, T + H3}, {R - W3, T}}));
    case pstCubeDownLeft:
      return Faces(Poly({{L + W3, B - H3}, {R, B - H3}, {R, T}, {L + W3, T}, {L + W3, B - H3}, {L + W3, T}, {L, T + H3},
                         {L, B}, {L + W3, B - H3}, {R, B - H3}, {R - W3, B}, {L, B}}),
                   Poly({{L, T + H3}, {L, B}, {R - W3, B}, {R, B - H3}, {R, T}, {L + W3, T}}));
    case pstCubeHalf:
      // The front face takes the bottom third and the top face the third above it, so the upper
      // third stays empty. With H = 90 and T = 0 the figure starts at y = 29.
      return Faces(Poly({{R - W3, B - H3}, {L, B - H3}, {L, B}, {R - W3, B}, {R - W3, B - H3}, {R, B - 2 * H3},
                         {R, B - H3}, {R - W3, B}, {R - W3, B - H3}, {L, B - H3}, {L + W3, B - 2 * H3}, {R, B - 2 * H3}}),
                   Poly({{L, B}, {R - W3, B}, {R, B - H3}, {R, B - 2 * H3}, {L + W3, B - 2 * H3}, {L, B - H3}}));
    case pstRoofRight:
      // The path closes the front triangle at (R - W3, B), then adds the sloping side face, whose
      // last edge back to the start retraces the triangle's upright edge.
      return Faces(Poly({{R - W3, B}, {R - W3, T + H3}, {L, B}, {R - W3, B}, {R, B - H3}, {R, T}, {R - W3, T + H3}}),
                   Poly({{L, B}, {R - W3, B}, {R, B - H3}, {R, T}, {R - W3, T + H3}}));
    case pstRoofLeft:
      return Faces(Poly({{L, T + H3}, {L, B}, {R - W3, B}, {L, T + H3}, {L + W3, T}, {R, B - H3}, {R - W3, B}}),
                   Poly({{L, T + H3}, {L, B}, {R - W3, B}, {R, B - H3}, {L + W3, T}}));
    case pstRoofFront:
      return Faces(Poly({{R - W3, B}, {R, T}, {L + W3, T}, {L, B}, {R - W3, B}, {R, B - H3}, {R, T}}),
                   Poly({{L, B}, {R - W3, B}, {R, B - H3}, {R, T}, {L + W3, T}}));
    case pstRoofBack:
      return Faces(Poly({{R - W3, B}, {R - W3, T}, {L, T}, {L, B}, {R - W3, B}, {R, B - H3}, {R - W3, T}}),
                   Poly({{L, B}, {R - W3, B}, {R, B - H3}, {R - W3, T}, {L, T}}));
    case pstPyramid:
      // Two triangles share the apex at (L + W2, T) and the edge from it down to (R - W3, B). That
      // edge is drawn twice and is absent from the silhouette.
      return Faces(Poly({{R - W3, B}, {L + W2, T}, {L, B}, {R - W3, B}, {R, B - H3}, {L + W2, T}}),
                   Poly({{L, B}, {R - W3, B}, {R, B - H3}, {L + W2, T}}));
    case pstMoret:
      return Same(Poly({{L, T}, {L, T + H4}, {L + W8, T + H4}, {L + W8, B - H4}, {L, B - H4}, {L, B}, {L + W4, B},
                        {L + W4, B - H8}, {R - W4, B - H8}, {R - W4, B}, {R, B}, {R, B - H4}, {R - W8, B - H4},
                        {R - W8, T + H4}, {R, T + H4}, {R, T}, {R - W4, T}, {R - W4, T + H8}, {L + W4, T + H8},
                        {L + W4, T}}));
    case pstZ:
      return Same(Poly({{L, T}, {L, T + H4}, {R - W3, T + H4}, {L, B - H4}, {L, B}, {R, B}, {R, B - H4},
                        {L + W3, B - H4}, {R, T + H4}, {R, T}}));
    case pstN:
      return Same(Poly({{L, T}, {L, B}, {L + W4, B}, {L + W4, T + H3}, {R - W4, B}, {R, B}, {R, T}, {R - W4, T},
                        {R - W4, B - H3}, {L + W4, T}}));
    case pstMatta:
      // The centre point appears four times: the path returns there after each arm, which makes
      // four arms that widen towards the corners.
      return Same(Poly({{L, T}, {L, T + H4}, {L + W2, T + H2}, {L, B - H4}, {L, B}, {L + W4, B}, {L + W2, T + H2},
                        {R - W4, B}, {R, B}, {R, B - H4}, {L + W2, T + H2}, {R, T + H4}, {R, T}, {R - W4, T},
                        {L + W2, T + H2}, {L + W4, T}}));
    // The rectangle squares off the lower half of the ellipse, so the top is the side that stays
    // round. The other three follow the same pattern: the name gives the round side.
    case pstPistacheTop: return Combined({Ell(L, T, R, B), Rect(L, T + H2, R, B)}, TRegionOp::Union);
    case pstPistacheBottom: return Combined({Ell(L, T, R, B), Rect(L, T, R, T + H2)}, TRegionOp::Union);
    case pstPistacheLeft: return Combined({Ell(L, T, R, B), Rect(L + W2, T, R, B)}, TRegionOp::Union);
    case pstPistacheRight: return Combined({Ell(L, T, R, B), Rect(L, T, L + W2, B)}, TRegionOp::Union);
    case pst1Hole: return Combined({Rect(L, T, R, B), Ell(L + W4, T + H4, R - W4, B - H4)}, TRegionOp::Xor);
    case pst1HoleBig: return Combined({Rect(L, T, R, B), Ell(L + W8, T + H8, R - W8, B - H8)}, TRegionOp::Xor);
    case pstflower: {
      TShapeOutline outline = Combined({Ell(L, T + H3, L + W2, B - H3), Ell(L + W3, T, R - W3, T + H2),
                                        Ell(L + W2, T + H3, R, B - H3), Ell(L + W3, T + H2, R - W3, B)},
                                       TRegionOp::Union);
      // The last clip part is the bottom petal, because Combined adds parts in figure order. Its
      // clip reaches T + H, one beyond the B of the drawn petal, which keeps its own size.
      outline.clip.back().figure = Ell(L + W3, T + H2, R - W3, T + H);
      return outline;
    }
    case pstFatArrowUp:
      return Same(Poly({{L + W8, B}, {L + W8, T + H8}, {L, T + H8}, {L + W2, T}, {R, T + H8}, {R - W8, T + H8},
                        {R - W8, B}}));
    case pstFatArrowLeft:
      return Same(Poly({{R, T + H8}, {L + W8, T + H8}, {L + W8, T}, {L, T + H2}, {L + W8, B}, {L + W8, B - H8},
                        {R, B - H8}}));
    case pstFatArrowDown:
      return Same(Poly({{L + W8, T}, {L + W8, B - H8}, {L, B - H8}, {L + W2, B}, {R, B - H8}, {R - W8, B - H8},
                        {R - W8, T}}));
    case pstFatArrowRight:
      return Same(Poly({{L, T + H8}, {R - W8, T + H8}, {R - W8, T}, {R, T + H2}, {R - W8, B}, {R - W8, B - H8},
                        {L, B - H8}}));
    // This type has no built-in outline: the result has no figures and no clip parts, and
    // ClipRegion turns that into an empty region.
    case pstUser: break;
  }
  return {};
}

QRegion ClipRegion(const std::vector<TClipPart>& clip) {
  QRegion region;
  // The order of the parts matters: Copy throws away what was built so far, and Intersect or Xor
  // act on the result of all earlier parts. An empty list returns an empty region.
  for (const TClipPart& part : clip) {
    const QRegion r = FigureRegion(part.figure);
    switch (part.op) {
      case TRegionOp::Copy: region = r; break;
      case TRegionOp::Union: region = region.united(r); break;
      case TRegionOp::Intersect: region = region.intersected(r); break;
      case TRegionOp::Xor: region = region.xored(r); break;
    }
  }
  return region;
}

// Sets neither pen nor brush, so the caller must have chosen both. A Pie needs four points, the
// other box figures two.
void DrawFigure(QPainter& painter, const TShapeFigure& f) {
  const std::vector<QPoint>& p = f.points;
  switch (f.kind) {
    case TFigureKind::Polygon: DrawPolygon(painter, p); break;
    case TFigureKind::Rectangle: DrawRectangle(painter, p[0].x(), p[0].y(), p[1].x(), p[1].y()); break;
    case TFigureKind::Ellipse: DrawEllipse(painter, p[0].x(), p[0].y(), p[1].x(), p[1].y()); break;
    case TFigureKind::RoundRect:
      DrawRoundRect(painter, p[0].x(), p[0].y(), p[1].x(), p[1].y(), f.corner.width(), f.corner.height());
      break;
    case TFigureKind::Pie:
      DrawPie(painter, p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y(), p[3].x(), p[3].y());
      break;
  }
}

}  // namespace ravelo
