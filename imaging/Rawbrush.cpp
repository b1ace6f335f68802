/*
 * Prints a brush tip as a filled shape through the drawing routines, once or along a line.
 */
#include "imaging/Rawbrush.h"

#include "imaging/Rawdraw.h"

namespace ravelo {

void Stamp(const TRawBrush& brush, TRawBMP& bitmap, int x, int y) {
  const int w2 = brush.Width / 2, h2 = brush.Height / 2;
  if (brush.Style == 1)
    DrawEllipse(bitmap, x, y, w2, h2, brush.Color, 1, brush.Transparency, brush.BorderTransparency);
  else
    DrawRectangle(bitmap, x - w2, y - h2, x + w2, y + h2, brush.Color, 1, brush.Transparency,
                  brush.BorderTransparency);
}

void Stroke(TRawBMP& bitmap, int x1, int y1, int x2, int y2, const TRawBrush& brush) {
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height(); };
  if (!inside(x1, y1) || !inside(x2, y2)) return;
  // The start point gets no print, so joined segments do not print their shared point twice, and a
  // stroke of no length prints nothing.
  BresenhamSteps(x1, y1, x2, y2, [&](int x, int y) { Stamp(brush, bitmap, x, y); });
}

}  // namespace ravelo
