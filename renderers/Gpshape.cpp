/*
 * Draws a geometric shape with its shadow, surface and outline, and keeps the shape's properties
 * consistent as they are set. A paint makes one Painting object, which gets body and shadow
 * rectangles from CalcShadowRects and draws on them with the primitive or clip region of the
 * shape's family, so clipped surfaces and the outline follow the same form. Setters with a range
 * silently ignore values outside it. Changes of shape or alignment go through Normalize, which
 * keeps a square kind and an alignment from being combined.
 */
#include "renderers/Gpshape.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "renderers/GradientFill.h"

namespace ravelo {
namespace {

bool IsSquareKind(TGPShapeType shape) { return shape == gstSquare || shape == gstRoundSquare || shape == gstCircle; }

// Relies on the order of the enums: the calls name the first and last enumerator, so a shape added
// after gstTriangleDown is refused until SetShape names the new end.
template <class E>
bool InRange(E value, E first, E last) {
  return value >= first && value <= last;
}

// 8 x 8 rows alternating 0xAA with 0x55 (50 %) or 0x00 (25 %); bits 1 take the colour, bits 0
// white, so that ANDing the tile with the picture leaves the 0 bits unchanged.
QImage StippleTile(TColor color, bool half) {
  QImage tile(8, 8, QImage::Format_RGB32);
  const QRgb ink = ToQColor(color).rgb();
  for (int y = 0; y < 8; ++y) {
    // Bit 7 is the leftmost pixel: 0xAA inks columns 0, 2, 4 and 6 and 0x55 the others, a
    // checkerboard with 32 of 64 pixels inked, or 16 when the odd rows stay white.
    const int bits = y % 2 == 0 ? 0xAA : (half ? 0x55 : 0x00);
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, (bits >> (7 - x)) & 1 ? ink : qRgb(255, 255, 255));
  }
  return tile;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

}  // namespace

TShapeRects CalcShadowRects(TGPShapeType shape, TShadowOrient orient, int width, int height, int outlineWidth,
                            int depth) {
  // The pen is centred on the edge, so half of it needs room inside the control: a width of 100
  // with an outline of 3 gives hw = 1 and r = 98.
  const int hw = outlineWidth / 2, r = width - outlineWidth + 1, b = height - outlineWidth + 1, d = depth;
  if (shape == gstDiamond && orient != soNone) {
    // A diamond's shadow moves sideways only.
    const TRect left{hw, hw, r - d, b}, right{hw + d, hw, r, b};
    const bool toRight = orient == soLowerRight || orient == soUpperRight;
    return toRight ? TShapeRects{left, right} : TShapeRects{right, left};
  }
  switch (orient) {
    // Body and shadow have the same size and lie d apart: with hw = 0, r = 100 and d = 5 the body
    // spans 0 to 95 and the shadow 5 to 100.
    case soLowerRight: return {{hw, hw, r - d, b - d}, {hw + d, hw + d, r, b}};
    case soUpperRight: return {{hw, hw + d, r - d, b}, {hw + d, hw, r, b - d}};
    case soUpperLeft: return {{hw + d, hw + d, r, b}, {hw, hw, r - d, b - d}};
    case soLowerLeft: return {{hw + d, hw, r, b - d}, {hw, hw + d, r - d, b}};
    case soNone: break;
  }
  return {{hw, hw, r, b}, {}};
}

std::vector<QPoint> ManyShapeVertices(TGPShapeType shape, int left, int top, int w, int h, const TStarSpec& star) {
  const int L = left, T = top;
  switch (shape) {
    // Vertices are points on the shape, not exclusive edges, hence w - 1 and h - 1.
    case gstDiamond: return {{L + w / 2, T}, {L + w - 1, T + h / 2}, {L + w / 2, T + h - 1}, {L, T + h / 2}};
    case gstTriangleLeft: return {{L + w - 1, T}, {L + w - 1, T + h - 1}, {L, T + h / 2}};
    case gstTriangleRight: return {{L, T}, {L + w - 1, T + h / 2}, {L, T + h - 1}};
    case gstTriangleUp: return {{L + w / 2, T}, {L, T + h - 1}, {L + w - 1, T + h - 1}};
    case gstTriangleDown: return {{L, T}, {L + w / 2, T + h - 1}, {L + w - 1, T}};
    case gstStar:
    case gstPolyGon: {
      // Alternate vertices on the outer circle and pulled in; the angle step is a real
      // division, so every count closes evenly.
      const int cx = w / 2, cy = h / 2, radius = std::min(cx, cy) - 4;
      // At 0 percent the vertices all lie on the outer circle, giving a regular polygon; at 100
      // the odd ones fall on the centre.
      const double inner = (100 - star.inVectorPercent) / 100.0;
      const double step = 360.0 / star.vectors;
      std::vector<QPoint> points;
      for (int i = 0; i < star.vectors; ++i) {
        // y grows downwards, so a starting angle of 90 puts the first vertex at the top: a 25 x 25
        // box at (0, 0) has radius 8 and starts at (12, 4), and with 10 vectors and 50 percent
        // goes on to (14, 9).
        const double angle = (step * i - star.startingAngle) * std::numbers::pi / 180;
        const double r = i % 2 == 0 ? radius : radius * inner;
        points.emplace_back(L + cx + RoundHalfEven(std::cos(angle) * r), T + cy + RoundHalfEven(std::sin(angle) * r));
      }
      return points;
    }
    default: return {};
  }
}

// One paint of a many-shape: shadow, surface, then outline, each drawn with the primitive of
// the shape's family on the shadow or body rectangle.
class TManyShape::Painting {
 public:
  // Keeps references only, so it must not outlive the paint call that makes it.
  Painting(const TManyShape& shape, QPainter& painter)
      : s_(shape),
        p_(painter),
        rects_(CalcShadowRects(shape.shape_, shape.shadowOrient_, shape.Width(), shape.Height(), shape.outline_.width,
                               shape.shadowDepth_)) {}

  void Run() {
    if (s_.shadowOrient_ != soNone) Shadow();
    Surface();
    // The outline comes last, since picture, gradient and stipple surfaces reach the shape's edge
    // and would cover part of it; the clear brush leaves the surface showing.
    UsePenAndBrush(p_, s_.outline_, TBrush{clBlack, TBrushStyle::bsClear});
    Primitive(rects_.body);
  }

 private:
  enum class Family { Rectangle, RoundRect, Ellipse, Polygon };

  Family Kind() const {
    switch (s_.shape_) {
      case gstRectangle:
      case gstSquare: return Family::Rectangle;
      case gstRoundRect:
      case gstRoundSquare: return Family::RoundRect;
      case gstEllipse:
      case gstCircle: return Family::Ellipse;
      // A shape that ends up here needs a case in ManyShapeVertices, otherwise it has no vertices
      // to draw.
      default: return Family::Polygon;
    }
  }

  // A negative percentage gives square corners.
  int Corner() const {
    // The longer side counts for both corner axes: 200 x 100 at 25 percent gives 50.
    const long long c = static_cast<long long>(std::max(s_.Width(), s_.Height())) * s_.roundPerc_ / 100;
    return static_cast<int>(std::clamp(c, 0LL, static_cast<long long>(INT_MAX)));
  }

  // The polygon keeps the body's size wherever it is placed.
  std::vector<QPoint> Vertices(const TRect& r) const {
    const TRect& body = rects_.body;
    return ManyShapeVertices(s_.shape_, r.Left, r.Top, body.Right - body.Left, body.Bottom - body.Top, s_.star_);
  }

  void Primitive(const TRect& r) {
    switch (Kind()) {
      case Family::Rectangle: DrawRectangle(p_, r.Left, r.Top, r.Right, r.Bottom); break;
      case Family::RoundRect: DrawRoundRect(p_, r.Left, r.Top, r.Right, r.Bottom, Corner(), Corner()); break;
      case Family::Ellipse: DrawEllipse(p_, r.Left, r.Top, r.Right, r.Bottom); break;
      case Family::Polygon: DrawPolygon(p_, Vertices(r)); break;
    }
  }

  // Has to match Primitive family by family, because surfaces clipped to this region are outlined
  // by Primitive afterwards.
  QRegion Region(const TRect& r) const {
    switch (Kind()) {
      case Family::Rectangle: return RectRegion(r.Left, r.Top, r.Right, r.Bottom);
      case Family::RoundRect: return RoundRectRegion(r.Left, r.Top, r.Right, r.Bottom, Corner(), Corner());
      case Family::Ellipse: return EllipseRegion(r.Left, r.Top, r.Right, r.Bottom);
      case Family::Polygon: break;
    }
    return PolygonRegion(Vertices(r));
  }

  void Shadow() {
    if (s_.shadowFill_ == sfSolid) {
      UsePenAndBrush(p_, TPen{}, TBrush{s_.shadowColor_});
      Primitive(rects_.shadow);
    } else {
      Stipple(s_.shadowColor_, s_.shadowFill_ == sf50Percent, rects_.shadow);
    }
  }

  void Surface() {
    const TRect& body = rects_.body;
    switch (s_.surfaceType_) {
      case stBrushTransparent: Hatch(); break;
      case stBrushOpaque:
        UsePenAndBrush(p_, s_.outline_, TBrush{s_.backColor_});
        Primitive(body);
        Hatch();
        break;
      case stBrushImage:
        // The clip must be undone before the outline is drawn, or it would cut off the half of a
        // wide pen that lies outside the region.
        p_.save();
        p_.setClipRegion(Region(body), Qt::IntersectClip);
        TileImage();
        p_.restore();
        break;
      case stGradientFill: {
        // gdUp and gdLeft pass the back colour first, the other two swap the colours. The bands
        // get the size of the whole control and are cut to the body, so the body of a shadowed
        // shape shows only part of them.
        const bool fromBack = s_.fillDirection_ == gdUp || s_.fillDirection_ == gdLeft;
        const TColor first = fromBack ? s_.backColor_ : s_.gradientToColor_;
        const TColor last = fromBack ? s_.gradientToColor_ : s_.backColor_;
        const bool horizontalStrips = s_.fillDirection_ == gdUp || s_.fillDirection_ == gdDown;
        p_.save();
        p_.setClipRegion(Region(body), Qt::IntersectClip);
        PaintStraightBands(p_, horizontalStrips, s_.Width(), s_.Height(), first, last);
        p_.restore();
        break;
      }
      case stBrush50PercentOpaque: Stipple(s_.backColor_, true, body); break;
      case stBrush25PercentOpaque: Stipple(s_.backColor_, false, body); break;
    }
  }

  // The hatch pattern over the surface; an ellipse gets it as a rectangle over the whole
  // control clipped to the ellipse.
  void Hatch() {
    UsePenAndBrush(p_, s_.outline_, TBrush{s_.foreColor_, s_.pattern_});
    if (Kind() != Family::Ellipse) return Primitive(rects_.body);
    p_.save();
    p_.setClipRegion(Region(rects_.body), Qt::IntersectClip);
    DrawRectangle(p_, 0, 0, s_.Width(), s_.Height());
    p_.restore();
  }

  // ANDs the stipple of colour into the rectangle, limited to the shape drawn there.
  void Stipple(TColor color, bool half, const TRect& r) {
    // The depth is checked only when it is set, so shrinking the control can leave no room: 5 wide
    // with depth 10 and outline 1 puts the right edge of a lower-right shadow's body at -5.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    p_.save();
    if (Kind() != Family::Rectangle) p_.setClipRegion(Region(r), Qt::IntersectClip);
    p_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p_.fillRect(ToQRect(r), QBrush(StippleTile(color, half)));
    // Restoring also ends the AND mode, which would otherwise apply to the outline drawn next.
    p_.restore();
  }

  // Only the tiles that meet the painter's target and clip are drawn, so the cost follows
  // what is seen, not the size of the shape.
  void TileImage() {
    const QImage& image = s_.image_;
    const int iw = image.width(), ih = image.height();
    if (iw <= 0 || ih <= 0) return;
    // The device's area is taken back into the control's coordinates, where the clip and the tile
    // positions are measured.
    QRectF seen = p_.worldTransform().inverted().mapRect(QRectF(0, 0, p_.device()->width(), p_.device()->height()));
    if (p_.hasClipping()) seen &= p_.clipBoundingRect();
    const QRect area = seen.toAlignedRect() & QRect(0, 0, s_.Width(), s_.Height());
    if (area.isEmpty()) return;
    // Starting on the tile boundary at or before the visible edge keeps the tiles in place
    // whatever part is repainted: top = 37 with ih = 16 starts at 32. QRect's bottom and right are
    // inclusive.
    for (int y = area.top() / ih * ih; y <= area.bottom(); y += ih)
      for (int x = area.left() / iw * iw; x <= area.right(); x += iw) p_.drawImage(x, y, image);
  }

  const TManyShape& s_;
  QPainter& p_;
  const TShapeRects rects_;
};

TManyShape::TManyShape() : TControlModel(25, 25) {}

void TManyShape::PaintControl(QPainter& painter) const { Painting(*this, painter).Run(); }

void TManyShape::AdjustBounds(int& width, int& height) {
  // Only the width is cut: 40 x 25 becomes 25 x 25, while 25 x 40 stays.
  if (align_ == alNone && IsSquareKind(shape_) && width > height) width = height;
}

void TManyShape::Normalize() {
  if (align_ != alNone) {
    if (shape_ == gstSquare) shape_ = gstRectangle;
    if (shape_ == gstRoundSquare) shape_ = gstRoundRect;
    if (shape_ == gstCircle) shape_ = gstEllipse;
  }
  // Setting the present bounds again runs AdjustBounds with the new shape and alignment. It
  // repaints only when the bounds change, so the callers invalidate themselves.
  SetBounds(Left(), Top(), Width(), Height());
}

void TManyShape::SetShape(TGPShapeType shape) {
  if (!InRange(shape, gstRectangle, gstTriangleDown) || !Assign(shape_, shape)) return;
  // Cleared before Normalize, which would otherwise turn the square kind just chosen into its
  // rectangular one.
  if (IsSquareKind(shape)) align_ = alNone;
  if (shape == gstStar) {
    // At 0 percent a star would be a plain polygon. A count below 10 is raised, which gives at
    // least five tips, and the angle is reset, so a different one has to be set after the shape.
    if (star_.inVectorPercent == 0) star_.inVectorPercent = 50;
    star_.vectors = std::max(star_.vectors, 10);
    star_.startingAngle = 90;
  }
  Normalize();
  Invalidate();
}

void TManyShape::SetAlign(TAlign align) {
  if (!InRange(align, alNone, alClient) || !Assign(align_, align)) return;
  Normalize();
  Invalidate();
}

void TManyShape::SetSurfaceType(TSurfaceType type) {
  // Repaints before returning, unlike the setters that call Invalidate, so several changes in a
  // row cost one paint each.
  if (InRange(type, stBrushTransparent, stBrush25PercentOpaque) && Assign(surfaceType_, type)) RepaintNow();
}

void TManyShape::SetBackColor(TColor color) {
  if (Assign(backColor_, color)) RepaintNow();
}

void TManyShape::SetForeColor(TColor color) {
  if (Assign(foreColor_, color)) RepaintNow();
}

void TManyShape::SetPattern(TBrushStyle pattern) {
  if (InRange(pattern, TBrushStyle::bsSolid, TBrushStyle::bsDiagCross) && Assign(pattern_, pattern)) RepaintNow();
}

void TManyShape::SetGradientToColor(TColor color) {
  if (Assign(gradientToColor_, color)) RepaintNow();
}

void TManyShape::SetFillDirection(TFillDirection direction) {
  if (InRange(direction, gdUp, gdRight) && Assign(fillDirection_, direction)) RepaintNow();
}

void TManyShape::SetImage(const QImage& image) {
  // Pictures are not compared, so setting the same one again still asks for a repaint.
  image_ = image;
  Invalidate();
}

void TManyShape::SetOutlineColor(TColor color) {
  if (Assign(outline_.color, color)) RepaintNow();
}

void TManyShape::SetOutlineStyle(TPenStyle style) {
  if (InRange(style, TPenStyle::psSolid, TPenStyle::psInsideFrame) && Assign(outline_.style, style)) RepaintNow();
}

void TManyShape::SetOutlineWidth(int width) {
  if (Assign(outline_.width, width)) RepaintNow();
}

void TManyShape::SetRoundPerc(int percent) {
  // Takes any value; Corner limits the result when painting.
  if (Assign(roundPerc_, percent)) Invalidate();
}

void TManyShape::SetShadowColor(TColor color) {
  if (Assign(shadowColor_, color)) RepaintNow();
}

void TManyShape::SetShadowDepth(int depth) {
  // Measured against the present size, so the size has to be set first: 25 x 25 accepts a depth up
  // to 12.
  if (depth >= 0 && depth <= Width() / 2 && depth <= Height() / 2 && Assign(shadowDepth_, depth)) Invalidate();
}

void TManyShape::SetShadowOrient(TShadowOrient orient) {
  if (InRange(orient, soNone, soLowerLeft) && Assign(shadowOrient_, orient)) Invalidate();
}

void TManyShape::SetShadowFill(TShadowFill fill) {
  if (InRange(fill, sfSolid, sf50Percent) && Assign(shadowFill_, fill)) RepaintNow();
}

void TManyShape::SetVectors(int vectors) {
  // Counts below 10 are accepted for a star too, since SetShape raises them only when the shape
  // changes to gstStar.
  if (InRange(vectors, 3, 100) && Assign(star_.vectors, vectors)) Invalidate();
}

void TManyShape::SetInVectorPercent(int percent) {
  if (InRange(percent, 0, 100) && Assign(star_.inVectorPercent, percent)) Invalidate();
}

void TManyShape::SetStartingAngle(int degrees) {
  if (InRange(degrees, 0, 359) && Assign(star_.startingAngle, degrees)) Invalidate();
}

}  // namespace ravelo
