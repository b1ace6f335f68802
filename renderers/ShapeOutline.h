#pragma once

#include <QPoint>
#include <QRegion>

#include <vector>

#include "renderers/pimShape.h"

class QPainter;

namespace ravelo {

// The drawing box of a vector shape, recomputed at every paint. Divisions truncate.
struct TShapeBox {
  int L = 0, T = 0, W = 0, H = 0, S = 0;
  int W2 = 0, W3 = 0, W4 = 0, W8 = 0, W16 = 0;
  int H2 = 0, H3 = 0, H4 = 0, H8 = 0, H16 = 0;
  int R = 0, B = 0;  // the last column and row
};

// The box of a control of width x height drawn with a pen penWidth wide; the square kinds
// get the largest square centred in it.
TShapeBox ComputeShapeBox(int width, int height, int penWidth, TpimShapeType shape);

enum class TFigureKind { Polygon, Rectangle, Ellipse, RoundRect, Pie };

// One drawing call: a polygon's points, or the corners (x1, y1), (x2, y2) of a rectangle,
// ellipse, rounded rectangle or pie (right and bottom exclusive), a pie's two ray points
// after them, and a rounded rectangle's corner size.
struct TShapeFigure {
  TFigureKind kind = TFigureKind::Polygon;
  std::vector<QPoint> points;
  QSize corner;
  bool operator==(const TShapeFigure&) const = default;
};

enum class TRegionOp { Copy, Union, Intersect, Xor };

// A clip region is built by combining its parts in order, the first one with Copy.
struct TClipPart {
  TRegionOp op = TRegionOp::Copy;
  TShapeFigure figure;
};

struct TShapeOutline {
  std::vector<TShapeFigure> figures;  // drawn in order
  std::vector<TClipPart> clip;        // what a gradient fill is clipped to
};

// The figures and clip region of one of the 75 geometric kinds; empty for pstUser.
TShapeOutline BuildShapeOutline(TpimShapeType shape, const TShapeBox& box);

QRegion ClipRegion(const std::vector<TClipPart>& clip);
void DrawFigure(QPainter& painter, const TShapeFigure& figure);

}  // namespace ravelo
