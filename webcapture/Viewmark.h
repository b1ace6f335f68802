#pragma once

#include <optional>

#include <QImage>
#include <QPointF>
#include <QSizeF>

// The mark a page paints at the top-left corner of the captured part of its view while a whole
// page is captured: a row of square cells, a black and a white one for reference, then the bits
// of a number that changes with every view asked for. A grabbed view that shows the number is
// known to show the page as it was scrolled for it, whatever the page animates meanwhile.
// Black and white are told apart by the two reference cells, so a page drawn through a colour
// filter (an inverted dark mode) still shows its number.
namespace ravelo {

inline constexpr int kViewMarkBits = 16;
inline constexpr int kViewMarkCells = kViewMarkBits + 2;

// The side of a cell in CSS pixels: at least 2, and at least 4 device pixels at `scale` device
// pixels per CSS pixel, so that each cell has a pixel of its own colour whatever the rounding.
int ViewMarkCellCss(double scale);
// The whole mark in CSS pixels.
QSizeF ViewMarkSize(double scale);

// The number (kViewMarkBits bits) shown by a mark whose top-left corner is at `origin` of the
// picture (device pixels) with cells `cell` device pixels wide; none when no mark is there.
std::optional<int> ReadViewMark(const QImage& view, QPointF origin, double cell);

// Paints the mark of `number` into a picture, as the page does; for tests.
void PaintViewMark(QImage& view, QPointF origin, double cell, int number);

}  // namespace ravelo
