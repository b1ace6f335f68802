#pragma once

#include <cstdint>

#include "imaging/Rawbmp.h"

// Drawing straight into the pixels of a TRawBMP, with a per-shape transparency. Coordinates
// are row-table coordinates (row 0 at the bottom). Colours are pixel values: 24 bits with
// blue in the low byte, as the bytes of a row hold them.
//
// Transparency t: 0 (or less) writes the colour as it is; 1 to 255 blends it with the pixel
// already there (BlendColor). Pixels outside the bitmap are left alone.
namespace ravelo {

// Per channel trunc(old * (t + 1) / 256) + trunc(colour * (256 - t) / 256), at most 255.
std::uint32_t BlendColor(int t, std::uint32_t old, std::uint32_t colour);
void PutPixel(TRawBMP& bitmap, int x, int y, std::uint32_t colour, int transparency);
// A line with both ends; nothing when either end lies outside the bitmap.
void DrawLine(TRawBMP& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int transparency);
// filled == 1: FillRectangle, anything else FrameRectangle.
void DrawRectangle(TRawRGB& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int filled,
                   int transparency, int borderTransparency);
// The rectangle limited to the bitmap (x1 > x2 draws nothing): its outer pixels with the
// border transparency, the inner ones with the transparency. On a TRaw256 the covered
// pixels become index 0.
void FillRectangle(TRawRGB& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int transparency,
                   int borderTransparency);
// Rows y1 and y2 from x1 to x2, then columns x1 and x2, with the border transparency (the
// corners twice). On a TRaw256 the covered pixels become index 0.
void FrameRectangle(TRawRGB& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int transparency,
                    int borderTransparency);
// A midpoint ellipse around (cx, cy): outline with the border transparency, inside (when
// filled == 1) with the transparency, every pixel put once. Fill rows outside the bitmap
// are drawn on its nearest edge row.
void DrawEllipse(TRawBMP& bitmap, int cx, int cy, int rx, int ry, std::uint32_t colour, int filled,
                 int transparency, int borderTransparency);

// A colour value (0x00BBGGRR) as a pixel value (blue low) and back.
std::uint32_t ColorToBgr(std::uint32_t colour);
std::uint32_t BgrToColor(std::uint32_t pixel);

// The Bresenham steps from (x1, y1) towards (x2, y2), the start point excluded, the end
// point included: step(x, y) for each.
template <typename F>
void BresenhamSteps(int x1, int y1, int x2, int y2, F step) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sx = x2 - x1 >= 0 ? 1 : -1, sy = y2 - y1 >= 0 ? 1 : -1;
  int x = x1, y = y1;
  if (2 * dy < 2 * dx) {
    for (int error = 2 * dy - dx; x != x2;) {
      x += sx;
      if (error >= 0) y += sy;
      step(x, y);
      error += error >= 0 ? 2 * dy - 2 * dx : 2 * dy;
    }
  } else {
    for (int error = 2 * dx - dy; y != y2;) {
      y += sy;
      if (error >= 0) x += sx;
      step(x, y);
      error += error >= 0 ? 2 * dx - 2 * dy : 2 * dx;
    }
  }
}

}  // namespace ravelo
