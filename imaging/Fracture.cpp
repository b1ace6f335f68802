/*
 * Turns a picture into a PNG whose alpha plane carries the effect. Torn edges and drop shadow
 * share one path: EnlargedPng draws the picture on a larger opaque canvas, the cuts and
 * ClearRowEnds set alpha to 0 outside the wanted shape, and AddShadow fills the cleared pixels
 * last. That order matters, because the shadow takes its shape from the finished alpha plane and
 * is laid only where the alpha is 0. ApplyTransparencyMask skips those steps and writes the alpha
 * from the grey levels of a second picture.
 */
#include "imaging/Fracture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <QPainter>

#include "foundation/Sharedmodule.h"
#include "foundation/ThreadPool.h"
#include "imaging/Effectfilters.h"

namespace ravelo {
namespace {

// The PNG's size limit.
constexpr std::int64_t kMaxPngSide = 65535;

// The picture drawn at (padding, padding) on a white canvas padding pixels larger on every
// side, made a PNG with an alpha plane of 255. The PNG's rows are drawn in bands side by side,
// so that a large picture takes no canvas of its own and can be stopped part way.
std::unique_ptr<TPngPicture> EnlargedPng(const QImage& picture, int padding) {
  // The sums are 64-bit because the margin may be as large as an int allows; the limit is tested
  // before the sizes are narrowed back to int.
  const std::int64_t w = std::int64_t{picture.width()} + 2 * std::int64_t{padding};
  const std::int64_t h = std::int64_t{picture.height()} + 2 * std::int64_t{padding};
  if (picture.isNull() || w > kMaxPngSide || h > kMaxPngSide) throw EPNGInvalidNewSize();
  auto png = TPngPicture::CreateBlank(6, 8, static_cast<int>(w), static_cast<int>(h));
  const TChunkIHDR& header = png->Header();
  const std::size_t width = static_cast<std::size_t>(w);
  ForRowBands(
      static_cast<int>(h),
      [&](int first, int last) {
        // The band is a view on the PNG's own pixel rows, not a copy, so whatever is painted on it
        // is already in the PNG.
        QImage band(header.PixelData.Data() + std::size_t(first) * header.RowStride, static_cast<int>(w),
                    last - first, header.RowStride, QImage::Format_BGR888);
        band.fill(Qt::white);
        // The picture is placed relative to the band: with a margin of 10, a band starting at row
        // 64 draws it at y = -54 and clipping keeps only the band's rows. The painter is a
        // temporary, so it has finished before the band goes away.
        QPainter(&band).drawImage(padding, padding - first, picture);
        std::memset(header.AlphaPlane.Data() + first * width, 255, (last - first) * width);
      },
      64);
  return png;
}

// Alpha 0 left of column left and from column right on, in every row that chosen picks;
// left = right clears whole rows.
void ClearRowEnds(TPngPicture& png, int left, int right, const std::function<bool(int)>& chosen) {
  const int w = png.Width();
  // r is kept at or above l, so a picture too small for its inset, where left exceeds right, loses
  // the whole row instead of giving memset a negative length.
  const int l = std::clamp(left, 0, w), r = std::clamp(right, l, w);
  for (int y = 0; y < png.Height(); ++y) {
    if (!chosen(y)) continue;
    std::uint8_t* alpha = png.AlphaScanline(y);
    std::memset(alpha, 0, static_cast<std::size_t>(l));
    std::memset(alpha + r, 0, static_cast<std::size_t>(w - r));
  }
}

// The mask is complete before CompositeShadow starts to change the alpha it was made from, so the
// shadow never alters its own shape.
void AddShadow(TPngPicture& png, const TFracture& f) {
  if (!f.Shadow) return;
  const auto mask = MakeShadowMask(png, f.ShadowBlur);
  CompositeShadow(png, *mask, f.ShadowX, f.ShadowY);
}

// A zig-zag along one axis: along advances from `from` to `to` in steps, across alternates
// around base; the last segment ends at (toAlong, toAcross).
void CutZigZag(TPngPicture& png, bool horizontal, int from, int base, int toAlong, int toAcross, TCutSide side,
               int step, int padding, std::int32_t colour) {
  // Lets one loop serve both directions: along is x for a horizontal edge and y for a vertical
  // one.
  auto cut = [&](std::int64_t a1, std::int64_t c1, std::int64_t a2, std::int64_t c2) {
    if (horizontal)
      CutAlphaAlongLine(png, int(a1), int(c1), int(a2), int(c2), side, colour);
    else
      CutAlphaAlongLine(png, int(c1), int(a1), int(c2), int(a2), side, colour);
  };
  // A stride of at least 1 makes the loop end, and 64-bit positions keep along + stride from
  // overflowing with a very large step.
  const std::int64_t stride = std::max(step, 1);
  std::int64_t along = from, across = base;
  int sign = 1;
  for (;;) {
    // Drawn before the end test, so the last segment uses up a random number as well, though it
    // has no corner to place.
    const int r = RandomInt(padding / 2);
    const std::int64_t next = along + stride;
    // With from 15, toAlong 50 and a step of 15, the corners fall at 30 and 45; the next would be
    // 60, so the last segment runs from 45 to exactly 50. An edge shorter than one step is a
    // single straight segment.
    if (next >= toAlong) {
      cut(along, across, toAlong, toAcross);
      return;
    }
    const std::int64_t corner = base + std::int64_t{sign} * r;
    sign = -sign;
    cut(along, across, next, corner);
    along = next;
    across = corner;
  }
}

}  // namespace

void InitFracture(TFracture& fracture) { fracture = TFracture{}; }

void CutAlphaAlongLine(TPngPicture& png, int x1, int y1, int x2, int y2, TCutSide side, std::int32_t colour) {
  const std::int64_t w = png.Width(), h = png.Height();
  const std::int64_t dx = std::llabs(std::int64_t{x2} - x1), dy = std::llabs(std::int64_t{y2} - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Integer line walk: error tells which axis is due to move, and starts at half the longer side
  // so that the steps are spread evenly. From (0, 0) to (4, 2) it starts at 2 and visits (0, 0),
  // (1, 0), (2, 1), (3, 1) and (4, 2).
  std::int64_t error = (dx > dy ? dx : -dy) / 2;
  std::int64_t x = x1, y = y1;
  for (;;) {
    const bool columnInside = x >= 0 && x < w, rowInside = y >= 0 && y < h;
    switch (side) {
      case TCutSide::Above:
        if (columnInside)
          for (std::int64_t row = 0; row < std::min(y, h); ++row) png.AlphaScanline(int(row))[x] = 0;
        break;
      case TCutSide::Below:
        if (columnInside)
          for (std::int64_t row = std::max<std::int64_t>(y + 1, 0); row < h; ++row) png.AlphaScanline(int(row))[x] = 0;
        break;
      case TCutSide::Left:
        // The clamp covers a line outside the picture: x below 0 clears nothing, x beyond the
        // width clears the full row.
        if (rowInside) std::memset(png.AlphaScanline(int(y)), 0, std::size_t(std::clamp<std::int64_t>(x, 0, w)));
        break;
      case TCutSide::Right:
        if (rowInside) {
          const std::int64_t first = std::clamp<std::int64_t>(x + 1, 0, w);
          std::memset(png.AlphaScanline(int(y)) + first, 0, std::size_t(w - first));
        }
        break;
    }
    if (colour != kNoBorderColor && columnInside && rowInside) png.SetPixels(int(x), int(y), std::uint32_t(colour));
    if (x == x2 && y == y2) return;
    // Both tests must see the value from before this step; testing the updated error would spoil
    // the diagonal moves, where x and y advance together.
    const std::int64_t old = error;
    if (old > -dx) error -= dy, x += sx;
    if (old < dy) error += dx, y += sy;
  }
}

void CutHorizontalEdge(TPngPicture& png, int x1, int y, int x2, int y2, TCutSide side, int step, int padding,
                       std::int32_t colour) {
  CutZigZag(png, true, x1, y, x2, y2, side, step, padding, colour);
}

void CutVerticalEdge(TPngPicture& png, int x, int y1, int x2, int y2, TCutSide side, int step, int padding,
                     std::int32_t colour) {
  CutZigZag(png, false, y1, x, y2, x2, side, step, padding, colour);
}

std::unique_ptr<TRawBMP> MakeShadowMask(const TPngPicture& png, int blur) {
  auto mask = std::make_unique<TRawBMP>();
  const int w = png.Width(), h = png.Height();
  mask->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* alpha = png.AlphaScanline(y);
    // The bitmap's rows are indexed from the bottom while the PNG counts from the top, hence h - 1
    // - y; CompositeShadow reverses it in the same way.
    std::uint8_t* row = mask->Rows()[h - 1 - y];
    for (int x = 0; x < w; ++x)
      if (alpha && alpha[x] == 0) std::memset(row + 3 * x, 255, 3);
  }
  if (blur > 0) GaussianBlurFilter(*mask, blur);
  return mask;
}

void CompositeShadow(TPngPicture& png, const TRawBMP& mask, int dx, int dy) {
  const std::int64_t w = png.Width(), h = png.Height();
  for (std::int64_t i = 0; i < mask.Height(); ++i) {
    const std::int64_t y = i + dy;
    if (y < 0 || y >= h) continue;
    std::uint8_t* alpha = png.AlphaScanline(int(y));
    if (!alpha) return;
    const std::uint8_t* row = mask.Rows()[mask.Height() - 1 - i];
    for (std::int64_t j = 0; j < mask.Width(); ++j) {
      const std::int64_t x = j + dx;
      // Pixels that are not fully transparent keep picture and cut. A mask pixel has just one
      // target, so shadow already laid never blocks later shadow.
      if (x < 0 || x >= w || alpha[x] != 0) continue;
      const std::uint8_t g = row[3 * j];
      // The mask is grey, so one channel is enough. Black 0 gives alpha 255, 200 gives 55 and 252
      // gives 3; from 253 up the pixel stays fully transparent.
      alpha[x] = g < 253 ? std::uint8_t(255 - g) : 0;
      png.SetPixels(int(x), int(y), 0);
    }
  }
}

std::unique_ptr<TPngPicture> ApplyFracture(const QImage& picture, const TFracture& f) {
  const int padding = std::max(f.Padding, 0);
  auto png = EnlargedPng(picture, padding);
  const int half = padding / 2;
  // The cut lines lie inside the picture, so its outer strip can be torn away. With a margin of 10
  // and a width of 100 the picture covers columns 10 to 109 and the vertical cuts run around
  // columns 15 and 105.
  const int left = padding + half, top = padding + half;
  const int right = picture.width() + half, bottom = picture.height() + half;
  // The cuts clear only the columns and rows they pass through, which leaves the four corner areas
  // of the canvas; this clears them.
  ClearRowEnds(*png, left, right, [&](int y) { return y < top || y >= bottom; });
  CutHorizontalEdge(*png, left, top, right, top, TCutSide::Above, f.Step, padding, f.BorderColor);
  CutVerticalEdge(*png, left, top, left, bottom, TCutSide::Left, f.Step, padding, f.BorderColor);
  CutHorizontalEdge(*png, left, bottom, right, bottom, TCutSide::Below, f.Step, padding, f.BorderColor);
  CutVerticalEdge(*png, right, top, right, bottom, TCutSide::Right, f.Step, padding, f.BorderColor);
  AddShadow(*png, f);
  return png;
}

std::unique_ptr<TPngPicture> ApplyDropShadow(const QImage& picture, const TFracture& f) {
  const int padding = std::max(f.Padding, 0);
  const int b = f.BorderColor != kNoBorderColor ? 1 : 0;
  // The frame lies one pixel outside the picture, so it hides none of it: with a margin of 10 and
  // a width of 100 it takes columns 9 and 110. right and bottom are exclusive.
  const int left = padding - b, top = padding - b;
  const int right = picture.width() + padding + b, bottom = picture.height() + padding + b;
  auto png = EnlargedPng(picture, padding);
  if (b) {
    const auto colour = static_cast<std::uint32_t>(f.BorderColor);
    for (int x = left; x < right; ++x) png->SetPixels(x, top, colour), png->SetPixels(x, bottom - 1, colour);
    for (int y = top; y < bottom; ++y) png->SetPixels(left, y, colour), png->SetPixels(right - 1, y, colour);
  }
  // First the full rows above and below the frame, then the two ends of the rows between; the
  // frame itself stays opaque.
  ClearRowEnds(*png, 0, 0, [&](int y) { return y < top || y >= bottom; });
  ClearRowEnds(*png, left, right, [&](int y) { return y >= top && y < bottom; });
  AddShadow(*png, f);
  return png;
}

std::unique_ptr<TPngPicture> MakeGreyPicture(const QImage& picture) {
  auto grey = TPngPicture::CreateBlank(0, 8, picture.width(), picture.height());
  grey->PaintCanvas([&picture](QPainter& painter) { painter.drawImage(0, 0, picture); });
  return grey;
}

std::unique_ptr<TPngPicture> ApplyTransparencyMask(const QImage& image, const TPngPicture& mask) {
  const int w = image.width(), h = image.height();
  const TChunkIHDR& header = mask.Header();
  // grey points either at the caller's mask or at converted, which is declared out here so that it
  // outlives the loop reading it.
  const TPngPicture* grey = &mask;
  std::unique_ptr<TPngPicture> converted;
  if (header.ColorType != 0 || header.BitDepth != 8 || mask.Width() != w || mask.Height() != h) {
    QImage drawn;
    mask.AssignTo(drawn);
    TRawBMP original, resized;
    original.CopyFromImage(drawn);
    resized.SetSize(w, h);
    original.SmoothResize(resized);
    converted = MakeGreyPicture(resized.MemoryImage());
    grey = converted.get();
  }
  // Drawn, as a palette picture would keep its indexes, which take no alpha plane.
  auto png = EnlargedPng(image, 0);
  ForRowBands(
      h,
      [&](int first, int last) {
        for (int y = first; y < last; ++y) {
          std::uint8_t* alpha = png->AlphaScanline(y);
          const std::uint8_t* level = grey->Scanline(y);
          // White 255 gives alpha 0, black gives 255 and a level of 100 gives 155. Each band
          // writes only its own rows, so the bands need no lock.
          for (int x = 0; x < w; ++x) alpha[x] = std::uint8_t(255 - level[x]);
        }
      },
      64);
  return png;
}

}  // namespace ravelo
