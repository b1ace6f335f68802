/*
 * Works out where a straight, diagonal or stepped line and its arrow heads lie in a box, paints
 * them, and lets the mouse move the elbow of a stepped line. ComputeLineGeometry depends on its
 * arguments alone and PaintControl calls it afresh for each paint, so a setter has no stored
 * points to update. Elbow serves both drawing and dragging, which keeps the place the mouse can
 * grab on the drawn elbow.
 */
#include "renderers/EditableLines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ravelo {
namespace {

using Head = std::array<QPoint, 3>;

// Truncates, so 65 at 50 percent gives 32; the 64-bit product keeps a large extent from
// overflowing.
int Elbow(int extent, int cutter) { return static_cast<int>(static_cast<long long>(extent) * cutter / 100); }

// The diagonal from the top-left to the bottom-right corner; the other diagonal is its mirror.
TLineGeometry Diagonal(int w, int h, int a1, int a2) {
  // Needs w above 0; ComputeLineGeometry turns a box without width into a vertical line first.
  const double theta = std::atan(static_cast<double>(h) / w);
  const double phi = std::numbers::pi / 2 - theta;
  // The line starts a + 1 pixels along the diagonal to leave room for the head: in a 100 x 100 box
  // with a = 10, 11 * cos 45 is 7.8, so b1 is (8, 8).
  const auto back = [&](int a) { return QPoint(RoundHalfEven(std::cos(theta) * (a + 1)), RoundHalfEven(std::sin(theta) * (a + 1))); };
  const QPoint b1 = back(a1), b2 = back(a2);
  TLineGeometry g;
  g.line = {b1, QPoint(w - b2.x(), h - b2.y())};
  const auto clampStart = [](int x, int y) { return QPoint(std::max(x, 0), std::max(y, 0)); };
  const auto clampEnd = [&](int x, int y) { return QPoint(std::min(x, w - 1), std::min(y, h - 1)); };
  if (a1 > 0) {
    // The base points lie a1 to either side of b1, at right angles to the line; with b1 at (8, 8)
    // and a1 = 10 they are (15, 1) and (1, 15).
    const double c = a1 * std::cos(phi), s = a1 * std::sin(phi);
    g.heads.push_back({QPoint(0, 0), clampStart(RoundHalfEven(c + b1.x()), RoundHalfEven(b1.y() - s)),
                       clampStart(RoundHalfEven(b1.x() - c), RoundHalfEven(s + b1.y()))});
  }
  if (a2 > 0) {
    const double c = a2 * std::cos(phi), s = a2 * std::sin(phi);
    g.heads.push_back({QPoint(w - 1, h - 1),
                       clampEnd(w - 1 - RoundHalfEven(b2.x() - c), h - 1 - RoundHalfEven(s + b2.y())),
                       clampEnd(w - 1 - RoundHalfEven(c + b2.x()), h - 1 - RoundHalfEven(b2.y() - s))});
  }
  return g;
}

TLineGeometry Mirrored(TLineGeometry g, int w) {
  // Line points are measured against w and head points against the last pixel w - 1, so each is
  // mirrored in its own measure.
  for (QPoint& p : g.line) p.setX(w - p.x());
  for (Head& head : g.heads)
    for (QPoint& p : head) p.setX(w - 1 - p.x());
  return g;
}

}  // namespace

TLineGeometry ComputeLineGeometry(TEditableLineDirection direction, int w, int h, int a1, int a2, int penWidth,
                                  int cutter) {
  // A diagonal needs both sides; without one it is the straight line that is left.
  if (direction == drTopLeftBottomRight || direction == drTopRightBottomLeft) {
    if (w <= 0) direction = drUpDown;
    else if (h <= 0) direction = drLeftRight;
  }
  TLineGeometry g;
  Head start, end;
  switch (direction) {
    case drUpDown: {
      const int c = (w - penWidth) / 2;
      // The line stops where the heads' bases are: with h = 100 and a2 = 10 it ends at y = 90, the
      // base lies at 89 and the tip at 99.
      g.line = {{c, a1}, {c, h - a2}};
      start = {QPoint(c, 0), QPoint(c - a1, a1), QPoint(c + a1, a1)};
      end = {QPoint(c, h - 1), QPoint(c - a2, h - a2 - 1), QPoint(c + a2, h - a2 - 1)};
      break;
    }
    case drLeftRight: {
      const int c = (h - penWidth) / 2;
      g.line = {{a1, c}, {w - a2, c}};
      start = {QPoint(0, c), QPoint(a1, c - a1), QPoint(a1, c + a1)};
      end = {QPoint(w - 1, c), QPoint(w - a2 - 1, c - a2), QPoint(w - a2 - 1, c + a2)};
      break;
    }
    case drHStepTopRightBottomLeft:
    case drHStepTopLeftBottomRight: {
      const bool fromBottom = direction == drHStepTopRightBottomLeft;
      // Each end is set in by its head's size, which is half the width of the head's base, so the
      // base stays in the box: h = 50 and a1 = 5 from the bottom give y1 = 44 and a base from 39
      // to 49.
      const int y1 = fromBottom ? h - a1 - 1 : a1, y2 = fromBottom ? a2 : h - a2 - 1, e = Elbow(w, cutter);
      g.line = {{a1, y1}, {e, y1}, {e, y2}, {w - a2, y2}};
      start = fromBottom ? Head{QPoint(0, y1), QPoint(a1, y1 - a1), QPoint(a1, y1 + a1)}
                         : Head{QPoint(0, y1), QPoint(a1, 0), QPoint(a1, 2 * a1)};
      end = {QPoint(w - 1, y2), QPoint(w - a2 - 1, y2 - a2), QPoint(w - a2 - 1, y2 + a2)};
      break;
    }
    case drVStepTopLeftBottomRight:
    case drVStepTopRightBottomLeft: {
      const bool fromLeft = direction == drVStepTopLeftBottomRight;
      const int x1 = fromLeft ? a1 : w - a1 - 1, x2 = fromLeft ? w - a2 - 1 : a2, e = Elbow(h, cutter);
      g.line = {{x1, a1}, {x1, e}, {x2, e}, {x2, h - a2}};
      start = fromLeft ? Head{QPoint(x1, 0), QPoint(0, a1), QPoint(2 * a1, a1)}
                       : Head{QPoint(x1, 0), QPoint(x1 - a1, a1), QPoint(x1 + a1, a1)};
      end = fromLeft ? Head{QPoint(x2, h - 1), QPoint(x2 - a2, h - a2 - 1), QPoint(x2 + a2, h - a2 - 1)}
                     : Head{QPoint(x2, h - 1), QPoint(0, h - a2 - 1), QPoint(2 * a2, h - a2 - 1)};
      break;
    }
    case drTopLeftBottomRight: return Diagonal(w, h, a1, a2);
    case drTopRightBottomLeft: return Mirrored(Diagonal(w, h, a1, a2), w);
  }
  if (a1 > 0) g.heads.push_back(start);
  if (a2 > 0) g.heads.push_back(end);
  return g;
}

TEditableLine::TEditableLine() : TControlModel(65, 4) {}

void TEditableLine::SetDirection(TEditableLineDirection direction) {
  if (direction < drUpDown || direction > drVStepTopRightBottomLeft) return;
  if (Assign(direction_, direction)) Invalidate();
}

void TEditableLine::SetArrowFactor1(int size) {
  if (Assign(arrowFactor1_, size)) Invalidate();
}

void TEditableLine::SetArrowFactor2(int size) {
  if (Assign(arrowFactor2_, size)) Invalidate();
}

void TEditableLine::SetCutter(int percent) {
  if (percent == cutter_) return;
  if (percent < 0 || percent > 100) throw EInvalidOperation("Il numero deve essere nel range 0-100");
  cutter_ = percent;
  Invalidate();
}

void TEditableLine::SetPen(const TPen& pen) {
  if (Assign(pen_, pen)) Invalidate();
}

void TEditableLine::PaintControl(QPainter& painter) const {
  const TLineGeometry g =
      ComputeLineGeometry(direction_, Width(), Height(), arrowFactor1_, arrowFactor2_, pen_.width, cutter_);
  UsePenAndBrush(painter, pen_, TBrush{pen_.color, TBrushStyle::bsSolid});
  DrawPolyline(painter, g.line);
  // The heads are filled triangles outlined one pixel wide in the line's colour.
  painter.setPen(ToQPen(TPen{pen_.color, pen_.style, 1}));
  for (const auto& head : g.heads) DrawPolygon(painter, {head.begin(), head.end()});
}

void TEditableLine::MouseMove(TShiftState shift, int x, int y) {
  if (EditableAtRuntime) {
    if (direction_ == drHStepTopRightBottomLeft || direction_ == drHStepTopLeftBottomRight)
      DragElbow(shift, x, Width(), TCursor::crSizeWE);
    else if (direction_ == drVStepTopLeftBottomRight || direction_ == drVStepTopRightBottomLeft)
      DragElbow(shift, y, Height(), TCursor::crSizeNS);
  }
  // Tested after DragElbow, which may just have changed the cursor.
  if (OnMouseMove && Cursor() == TCursor::crDefault) OnMouseMove(shift, x, y);
}

void TEditableLine::DragElbow(TShiftState shift, int at, int extent, TCursor resize) {
  const bool leftDown = (shift & ssLeft) != 0;
  const int e = Elbow(extent, cutter_);
  // Seven pixels count as a hit, 29 to 35 for an elbow at 32. With the button down the cursor is
  // kept away from the elbow too, so a fast drag does not lose it.
  if (e - 4 < at && at < e + 4)
    SetCursor(resize);
  else if (!leftDown)
    SetCursor(TCursor::crDefault);
  if (leftDown && Cursor() == resize && 0 < at && at < extent) {
    // Truncating the part beyond the mouse rounds the percentage up, which makes up for Elbow
    // rounding down: at 33 of 65, 49.2 becomes 49, the cutter 51, and Elbow gives 33 again.
    cutter_ = 100 - static_cast<int>(static_cast<double>(extent - at) / extent * 100);
    Invalidate();
  }
}

}  // namespace ravelo
