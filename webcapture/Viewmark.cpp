#include "webcapture/Viewmark.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>

namespace ravelo {
namespace {

int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The pixel at the centre of cell i.
std::optional<QRgb> CellColour(const QImage& view, QPointF origin, double cell, int i) {
  const int x = static_cast<int>(std::floor(origin.x() + (i + 0.5) * cell));
  const int y = static_cast<int>(std::floor(origin.y() + 0.5 * cell));
  if (!view.valid(x, y)) return std::nullopt;
  return view.pixel(x, y);
}

}  // namespace

int ViewMarkCellCss(double scale) { return std::max(2, static_cast<int>(std::ceil(4 / std::max(scale, 0.01)))); }

QSizeF ViewMarkSize(double scale) {
  const int cell = ViewMarkCellCss(scale);
  return {static_cast<double>(kViewMarkCells * cell), static_cast<double>(cell)};
}

std::optional<int> ReadViewMark(const QImage& view, QPointF origin, double cell) {
  const std::optional<QRgb> dark = CellColour(view, origin, cell, 0);
  const std::optional<QRgb> light = CellColour(view, origin, cell, 1);
  if (!dark || !light) return std::nullopt;
  // The references must stand well apart, and every cell must be close to one of them: page
  // content that happens to lie there is not read as a number.
  const int span = Distance(*dark, *light);
  if (span < 3 * 128) return std::nullopt;
  int number = 0;
  for (int i = 0; i < kViewMarkBits; ++i) {
    const std::optional<QRgb> colour = CellColour(view, origin, cell, 2 + i);
    if (!colour) return std::nullopt;
    const int toDark = Distance(*colour, *dark), toLight = Distance(*colour, *light);
    if (std::min(toDark, toLight) > span / 8) return std::nullopt;
    number = number << 1 | (toLight < toDark ? 1 : 0);
  }
  return number;
}

void PaintViewMark(QImage& view, QPointF origin, double cell, int number) {
  QPainter painter(&view);
  for (int i = 0; i < kViewMarkCells; ++i) {
    const bool light = i == 1 || (i >= 2 && (number >> (kViewMarkBits - 1 - (i - 2)) & 1));
    painter.fillRect(QRectF(origin.x() + i * cell, origin.y(), cell, cell), light ? Qt::white : Qt::black);
  }
}

}  // namespace ravelo
