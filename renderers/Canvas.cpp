/*
 * Draws shapes and builds regions with Qt by the rules of a Windows device context, where a
 * shape's right and bottom edges lie outside it. TPen and TBrush are turned into Qt's own, and
 * UsePenAndBrush sets them on the painter before the Draw functions, which use whatever is set
 * there. Outlines go through GdiRect and regions through RegionRect, so that both cover the same
 * pixels.
 */
#include "renderers/Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace ravelo {
namespace {

// Corners may come in any order. From (10, 10) to (20, 20) the result is 9 x 9, and a one-pixel
// pen then covers columns and rows 10 to 19.
QRect GdiRect(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // A QRect drawn with a pen covers one column and row more than its width and height.
  return QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
}

// No pen is added to a region, so the full size is kept: 10 to 20 gives a width of 10, again
// columns 10 to 19.
QRect RegionRect(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  return QRect(x1, y1, x2 - x1, y2 - y1);
}

QPolygon ToPolygon(const std::vector<QPoint>& points) { return QPolygon(QList<QPoint>(points.begin(), points.end())); }

QPainterPath RoundRectPath(const QRectF& r, int cornerWidth, int cornerHeight) {
  QPainterPath path;
  // The corner sizes are whole ellipse diameters, while Qt takes radii, hence the halves; a
  // negative size counts as positive.
  path.addRoundedRect(r, std::abs(cornerWidth) / 2.0, std::abs(cornerHeight) / 2.0, Qt::AbsoluteSize);
  return path;
}

}  // namespace

int RoundHalfEven(double value) {
  // NaN would pass through the clamp, and converting it to int is undefined. The clamp does the
  // same for values beyond int. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  return static_cast<int>(r);
}

// Computes a * b / c in 64 bits and rounds halves away from zero: 7 * 1 / 2 leaves 3 with
// remainder 1, which rounds to 4, and -7 gives -4. A zero divisor or a result beyond int gives -1,
// which can also be a true result.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  long long quotient = product / c;
  const long long remainder = product % c;
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(c)))
    quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  if (quotient > INT_MAX || quotient < INT_MIN) return -1;
  return static_cast<int>(quotient);
}

TFontStyles StylesOf(const QFont& font) {
  TFontStyles styles = 0;
  if (font.bold()) styles |= fsBold;
  if (font.italic()) styles |= fsItalic;
  if (font.underline()) styles |= fsUnderline;
  if (font.strikeOut()) styles |= fsStrikeOut;
  return styles;
}

QFont WithStyles(QFont font, TFontStyles styles) {
  font.setBold((styles & fsBold) != 0);
  font.setItalic((styles & fsItalic) != 0);
  font.setUnderline((styles & fsUnderline) != 0);
  font.setStrikeOut((styles & fsStrikeOut) != 0);
  return font;
}

QPen ToQPen(const TPen& pen) {
  if (pen.style == TPenStyle::psClear) return QPen(Qt::NoPen);
  QPen q(ToQColor(pen.color));
  if (pen.width <= 1) {
    // Widths of 0 and below become 1, since Qt takes 0 as a cosmetic pen that ignores scaling.
    q.setWidth(1);
    q.setCapStyle(Qt::FlatCap);  // leaves out a line's last pixel
    q.setJoinStyle(Qt::MiterJoin);
  } else {
    q.setWidth(pen.width);
    q.setCapStyle(Qt::RoundCap);
    q.setJoinStyle(Qt::RoundJoin);
  }
  switch (pen.style) {
    // Qt counts dash lengths in pen widths: 18 is 18 pixels for a one-pixel pen and 54 for a width
    // of 3.
    case TPenStyle::psDash: q.setDashPattern({18, 6}); break;
    case TPenStyle::psDot: q.setDashPattern({3, 3}); break;
    case TPenStyle::psDashDot: q.setDashPattern({9, 6, 3, 6}); break;
    case TPenStyle::psDashDotDot: q.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
  }
  return q;
}

QBrush ToQBrush(const TBrush& brush) {
  const QColor color = ToQColor(brush.color);
  switch (brush.style) {
    case TBrushStyle::bsClear: return QBrush(Qt::NoBrush);
    case TBrushStyle::bsHorizontal: return QBrush(color, Qt::HorPattern);
    case TBrushStyle::bsVertical: return QBrush(color, Qt::VerPattern);
    case TBrushStyle::bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case TBrushStyle::bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case TBrushStyle::bsCross: return QBrush(color, Qt::CrossPattern);
    case TBrushStyle::bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    default: return QBrush(color, Qt::SolidPattern);
  }
}

void UsePenAndBrush(QPainter& painter, const TPen& pen, const TBrush& brush) {
  painter.setPen(ToQPen(pen));
  painter.setBrush(ToQBrush(brush));
}

void FillRectangle(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color) {
  // Unlike the outline functions, this one does not swap corners: reversed or empty ones paint
  // nothing.
  if (x2 <= x1 || y2 <= y1) return;
  painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), color);
}

void DrawRectangle(QPainter& painter, int x1, int y1, int x2, int y2) {
  painter.drawRect(GdiRect(x1, y1, x2, y2));
}

void DrawEllipse(QPainter& painter, int x1, int y1, int x2, int y2) {
  painter.drawEllipse(GdiRect(x1, y1, x2, y2));
}

void DrawRoundRect(QPainter& painter, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  painter.drawPath(RoundRectPath(GdiRect(x1, y1, x2, y2), cornerWidth, cornerHeight));
}

void DrawPie(QPainter& painter, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const QRect r = GdiRect(x1, y1, x2, y2);
  const QPointF c = QRectF(r).center();
  // The floor of half a pixel keeps a flat or empty rectangle from dividing by zero in `angle`.
  const double rx = std::max(r.width() / 2.0, 0.5);
  const double ry = std::max(r.height() / 2.0, 0.5);
  // Angles on the ellipse's own circle, counter-clockwise from three o'clock in 1/16 degree.
  const auto angle = [&](int x, int y) {
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / std::numbers::pi;
  };
  const double start = angle(x3, y3);
  double span = angle(x4, y4) - start;
  // The pie runs counter-clockwise from the first point's ray to the second's. On a circle, from
  // right (0) to above (90) spans 90 degrees; the other way round, -90 becomes 270. Equal rays
  // give the whole ellipse.
  if (span <= 0) span += 360.0;
  painter.drawPie(r, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
}

void DrawPolygon(QPainter& painter, const std::vector<QPoint>& points) {
  if (points.empty()) return;
  const int n = static_cast<int>(points.size());
  const QPen pen = painter.pen();
  if (pen.style() == Qt::NoPen || pen.widthF() > 1) {
    painter.drawPolygon(points.data(), n, Qt::OddEvenFill);
    return;
  }
  // Qt's one-pixel outline of a closed figure can leave out a corner pixel; draw every edge
  // whole, ends included, as a device context does.
  painter.setPen(Qt::NoPen);
  // The inside is filled without a pen, then each edge is drawn with square caps; the modulo joins
  // the last point to the first. The caller's pen is put back at the end.
  painter.drawPolygon(points.data(), n, Qt::OddEvenFill);
  QPen edge = pen;
  edge.setCapStyle(Qt::SquareCap);
  painter.setPen(edge);
  for (int i = 0; i < n; ++i) painter.drawLine(points[i], points[(i + 1) % n]);
  painter.setPen(pen);
}

void DrawPolyline(QPainter& painter, const std::vector<QPoint>& points) {
  if (points.size() < 2) return;
  painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}

QRegion RectRegion(int x1, int y1, int x2, int y2) { return QRegion(RegionRect(x1, y1, x2, y2)); }

QRegion EllipseRegion(int x1, int y1, int x2, int y2) {
  return QRegion(RegionRect(x1, y1, x2, y2), QRegion::Ellipse);
}

QRegion RoundRectRegion(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  // The path is flattened to a polygon and its points rounded to whole pixels, as a region holds
  // only those.
  return QRegion(RoundRectPath(RegionRect(x1, y1, x2, y2), cornerWidth, cornerHeight).toFillPolygon().toPolygon());
}

QRegion PolygonRegion(const std::vector<QPoint>& points) {
  if (points.size() < 3) return QRegion();
  // Winding fill keeps overlapped parts inside the region, so a five-pointed star includes its
  // centre; DrawPolygon fills by the odd-even rule and leaves it open.
  return QRegion(ToPolygon(points), Qt::WindingFill);
}

}  // namespace ravelo
