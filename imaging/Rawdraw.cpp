/*
 * Draws points, lines, rectangles and ellipses by writing into bitmap rows. Writes to a 24-bit
 * bitmap end in PutPixel, which drops points outside and blends through BlendColor when the
 * transparency is above 0. Rectangles go through PutCovered so that they serve 8-bit bitmaps too,
 * while lines and ellipses take only the 24-bit kind.
 */
#include "imaging/Rawdraw.h"

#include <algorithm>
#include <cmath>

namespace ravelo {

namespace {

bool Inside(const TRawRGB& bitmap, int x, int y) { return x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height(); }

// The covered pixel of a rectangle: blended into a 24-bit bitmap, index 0 of an 8-bit one.
void PutCovered(TRawRGB& bitmap, int x, int y, std::uint32_t colour, int transparency) {
  // Three bytes a pixel is taken to mean a TRawBMP, which the cast relies on. On other bitmaps the
  // colour and transparency have no effect.
  if (bitmap.PixelBytes() == 3) {
    PutPixel(static_cast<TRawBMP&>(bitmap), x, y, colour, transparency);
  } else if (Inside(bitmap, x, y)) {
    bitmap.Rows()[y][x] = 0;
  }
}

}  // namespace

std::uint32_t BlendColor(int t, std::uint32_t old, std::uint32_t colour) {
  // A higher t keeps more of the old pixel. With t = 127, old 200 and colour 100 give 100 + 50 =
  // 150.
  const double keep = (t + 1) / 256.0, add = (256 - t) / 256.0;
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int o = int(old >> shift & 0xFF), c = int(colour >> shift & 0xFF);
    const int v = static_cast<int>(std::trunc(o * keep)) + static_cast<int>(std::trunc(c * add));
    out |= std::uint32_t(std::min(v, 255)) << shift;
  }
  return out;
}

void PutPixel(TRawBMP& bitmap, int x, int y, std::uint32_t colour, int transparency) {
  if (!Inside(bitmap, x, y)) return;
  std::uint8_t* p = bitmap.Rows()[y] + 3 * std::size_t(x);
  if (transparency > 0) colour = BlendColor(transparency, std::uint32_t(p[0]) | p[1] << 8 | p[2] << 16, colour);
  p[0] = colour & 0xFF, p[1] = colour >> 8 & 0xFF, p[2] = colour >> 16 & 0xFF;
}

void DrawLine(TRawBMP& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int transparency) {
  if (!Inside(bitmap, x1, y1) || !Inside(bitmap, x2, y2)) return;
  // BresenhamSteps leaves the start point out, so it is put here and each pixel is blended once.
  PutPixel(bitmap, x1, y1, colour, transparency);
  BresenhamSteps(x1, y1, x2, y2, [&](int x, int y) { PutPixel(bitmap, x, y, colour, transparency); });
}

void DrawRectangle(TRawRGB& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int filled,
                   int transparency, int borderTransparency) {
  if (filled == 1)
    FillRectangle(bitmap, x1, y1, x2, y2, colour, transparency, borderTransparency);
  else
    FrameRectangle(bitmap, x1, y1, x2, y2, colour, transparency, borderTransparency);
}

void FillRectangle(TRawRGB& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int transparency,
                   int borderTransparency) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return;
  // Limiting needs a width and height of at least 1. It comes before the border test, so a side
  // cut off by the bitmap has its border on the edge: x1 = -5 becomes column 0.
  x1 = ClampRange(x1, 0, bitmap.Width() - 1), x2 = ClampRange(x2, 0, bitmap.Width() - 1);
  y1 = ClampRange(y1, 0, bitmap.Height() - 1), y2 = ClampRange(y2, 0, bitmap.Height() - 1);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const bool border = x == x1 || x == x2 || y == y1 || y == y2;
      PutCovered(bitmap, x, y, colour, border ? borderTransparency : transparency);
    }
}

void FrameRectangle(TRawRGB& bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, int,
                    int borderTransparency) {
  // Nothing is limited here: PutCovered drops the pixels outside, so a side beyond the bitmap does
  // not show.
  if (y1 > y2) std::swap(y1, y2);
  for (int x = x1; x <= x2; ++x) {
    PutCovered(bitmap, x, y1, colour, borderTransparency);
    PutCovered(bitmap, x, y2, colour, borderTransparency);
  }
  for (int y = y1; y <= y2; ++y) {
    PutCovered(bitmap, x1, y, colour, borderTransparency);
    PutCovered(bitmap, x2, y, colour, borderTransparency);
  }
}

void DrawEllipse(TRawBMP& bitmap, int cx, int cy, int rx, int ry, std::uint32_t colour, int filled,
                 int transparency, int borderTransparency) {
  // Products of squared radii exceed 64 bits for radii of a few tens of thousands.
  using Wide = __int128;
  const bool fill = filled == 1;
  auto put = [&](Wide x, Wide y) {
    // Narrowing a coordinate beyond the int range could bring it back into the picture, so such
    // points are dropped first.
    if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)
      PutPixel(bitmap, int(x), int(y), colour, borderTransparency);
  };
  // A fill line with its ends and its row limited to the bitmap.
  auto fillRow = [&](Wide row, Wide from, Wide to) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0) return;
    auto limit = [](Wide v, int high) { return int(v < 0 ? 0 : v > high ? high : v); };
    // DrawLine draws nothing when an end lies outside, so without these limits a partly visible
    // row would lose its whole fill.
    DrawLine(bitmap, limit(from, bitmap.Width() - 1), limit(row, bitmap.Height() - 1), limit(to, bitmap.Width() - 1),
             limit(row, bitmap.Height() - 1), colour, transparency);
  };
  const Wide A = Wide(rx) * rx, B = Wide(ry) * ry;
  put(cx, Wide(cy) + ry);
  put(cx, Wide(cy) - ry);
  Wide x = 0, y = ry;
  Wide d = B + A / 4 - Wide(ry) * A, dx = 0, dy = 2 * A * ry;
  // First arc: x grows at each step and d tells whether y shrinks with it. dx and dy hold 2Bx and
  // 2Ay, kept up by addition, and the arc ends where they meet.
  while (dx < dy) {
    if (d >= 0) {
      dy -= 2 * A;
      d += 3 * B + dx - dy;
      if (fill) {
        // Row y - 1 is filled once, on entering it, and only as far as x because the outline takes
        // x + 1 next. When y is 1 that row is the centre row, shared by both halves, so it is not
        // filled again.
        fillRow(cy - (y - 1), cx - x, cx + x);
        if (y != 1) fillRow(cy + (y - 1), cx - x, cx + x);
      }
      --y;
    } else {
      d += 3 * B + dx;
    }
    ++x;
    put(cx + x, cy + y), put(cx - x, cy + y), put(cx + x, cy - y), put(cx - x, cy - y);
    dx += 2 * B;
  }
  // (x + 0.5)^2 B + A (y - 1)^2 - A B, rounded half away from zero, from four times it.
  const Wide n = (2 * x + 1) * (2 * x + 1) * B + 4 * A * (y - 1) * (y - 1) - 4 * A * B;
  // Integer division truncates, so each sign is rounded separately: n = 6 gives 2 and n = -6 gives
  // -2.
  d = n >= 0 ? (n + 2) / 4 : -((-n + 2) / 4);
  while (y > 0) {
    const Wide y2 = y - 1, x2 = d <= 0 ? x + 1 : x;
    put(cx + x2, cy + y2), put(cx - x2, cy + y2);
    if (y != 1) put(cx + x2, cy - y2), put(cx - x2, cy - y2);
    if (fill) {
      // When x stays, the outline itself lies at x and the fill stops one pixel short; when x
      // moves out by one, the fill may reach the old x.
      const Wide k = d > 0 ? 1 : 0;
      fillRow(cy - y2, cx - x + k, cx + x - k);
      if (y != 1) fillRow(cy + y2, cx - x + k, cx + x - k);
    }
    if (d > 0) {
      d += 3 * A - dy;
    } else {
      d += 3 * A + dx + 2 * B - dy;
      dx += 2 * B;
    }
    dy -= 2 * A;
    y = y2, x = x2;
  }
}

std::uint32_t ColorToBgr(std::uint32_t colour) {
  // Swaps the outer bytes and drops the top one: 0x112233 becomes 0x332211. Swapping twice
  // restores the value, so BgrToColor can reuse it.
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

std::uint32_t BgrToColor(std::uint32_t pixel) { return ColorToBgr(pixel); }

}  // namespace ravelo
