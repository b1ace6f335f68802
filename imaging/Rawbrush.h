#pragma once

#include <cstdint>

#include "imaging/Rawbmp.h"

// TRawBrush: the tip the paint engine stamps along a stroke.
namespace ravelo {

class TRawBrush {
 public:
  // 1 ellipse; any other value rectangle.
  std::uint8_t Style = 1;
  int Width = 1;
  int Height = 1;
  // A pixel value (blue in the low byte).
  std::uint32_t Color = 0;
  int Transparency = 0;
  int BorderTransparency = 0;
};

// One print of the tip centred on (x, y), 2 * trunc(Width / 2) + 1 pixels wide.
void Stamp(const TRawBrush& brush, TRawBMP& bitmap, int x, int y);
// A print at every Bresenham step from (x1, y1) to (x2, y2), the end point included and the
// start point not; nothing when either end lies outside the bitmap.
void Stroke(TRawBMP& bitmap, int x1, int y1, int x2, int y2, const TRawBrush& brush);

}  // namespace ravelo
