#pragma once

#include "renderers/Canvas.h"
#include "renderers/pimShape.h"

class QPainter;

namespace ravelo {

// The colour of step k of n between two RGB colours: per channel start + MulDiv(k, end -
// start, n), kept to a byte. With no steps to spread over (n <= 0) it is the start colour.
TColor GradientStepColor(TColor startRGB, TColor endRGB, int k, int n);

// 256 strips over (0, 0)-(w, h), from first to last: horizontal strips from the top down, or
// vertical strips from the left.
void PaintStraightBands(QPainter& painter, bool horizontalStrips, int w, int h, TColor first, TColor last);

// Paints a vector shape's gradient over the whole control (w x h) in one of the directions,
// between the brush colour and the gradient colour; the caller's clip keeps it in the shape.
void GradientFill(QPainter& painter, TpimFillDirection direction, int w, int h, TColor brushColor,
                  TColor gradientColor);

}  // namespace ravelo
