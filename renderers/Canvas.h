#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRegion>

#include <climits>
#include <cstdint>
#include <vector>

#include "controls/Colors.h"

class QPainter;

// What the drawing controls keep of a device context: colours as the program's files store
// them, pens, brushes and fonts as plain values, and drawing calls with the rectangle rules
// the controls were laid out for (right and bottom edges exclusive).
namespace ravelo {

// Rounds to the nearest integer, halves to even, kept inside the range of int.
int RoundHalfEven(double value);

// a * b / c with a 64-bit product, rounded to the nearest integer, halves away from zero.
// Like the Windows function it returns -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);

enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle : std::uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

// A rectangle by its edges; Right and Bottom lie just outside it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TRect&) const = default;
};

struct TPen {
  TColor color = clBlack;
  TPenStyle style = TPenStyle::psSolid;
  int width = 1;
  bool operator==(const TPen&) const = default;
};

struct TBrush {
  TColor color = clWhite;
  TBrushStyle style = TBrushStyle::bsSolid;
  bool operator==(const TBrush&) const = default;
};

// Font styles as a set of bits, the way the inline tags switch them.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

struct TFont {
  QFont font;
  TColor color = clWindowText;
  bool operator==(const TFont&) const = default;
};

TFontStyles StylesOf(const QFont& font);
QFont WithStyles(QFont font, TFontStyles styles);

// Pen widths of 0 and 1 draw one pixel and leave out the last pixel of a line; wider pens
// have round ends and joins. Unknown styles draw solid.
QPen ToQPen(const TPen& pen);
// Hatches draw only their lines; unknown styles fill solid.
QBrush ToQBrush(const TBrush& brush);
void UsePenAndBrush(QPainter& painter, const TPen& pen, const TBrush& brush);

// Drawing calls on integer corners (x1, y1)-(x2, y2), right and bottom exclusive, with the
// painter's pen and brush. Swapped corners are put in order.
void FillRectangle(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& color);  // brush only; none when inverted
void DrawRectangle(QPainter& painter, int x1, int y1, int x2, int y2);
void DrawEllipse(QPainter& painter, int x1, int y1, int x2, int y2);
void DrawRoundRect(QPainter& painter, int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
// The arc runs counter-clockwise from the ray through (x3, y3) to the ray through (x4, y4).
void DrawPie(QPainter& painter, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
void DrawPolygon(QPainter& painter, const std::vector<QPoint>& points);
void DrawPolyline(QPainter& painter, const std::vector<QPoint>& points);

QRegion RectRegion(int x1, int y1, int x2, int y2);
QRegion EllipseRegion(int x1, int y1, int x2, int y2);
QRegion RoundRectRegion(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
QRegion PolygonRegion(const std::vector<QPoint>& points);  // winding rule

}  // namespace ravelo
