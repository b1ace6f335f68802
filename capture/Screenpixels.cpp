/*
 * Carries pixels from the screen into raw bitmaps, cuts and wraps those bitmaps, and puts
 * rectangle corners in order for the callers.
 */
#include "capture/Screenpixels.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Services.h"

namespace ravelo {

std::unique_ptr<TRawBMP> GrabScreenBitmap(const QRect& rect) {
  auto bitmap = std::make_unique<TRawBMP>();
  return GrabScreenInto(*bitmap, rect) ? std::move(bitmap) : nullptr;
}

bool GrabScreenInto(TRawBMP& bitmap, const QRect& rect) {
  // A negative size counts as empty too and becomes 0 by 0, so SetSize never gets a negative
  // number.
  const QRect area = rect.isEmpty() ? QRect() : rect;
  bitmap.SetSize(area.width(), area.height());
  if (area.isEmpty()) return true;
  const platform::Bgr24Target target{bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.RowInc()};
  return platform::CurrentServices().Screen().Grab(area.topLeft(), target);
}

// For a source 100 rows high, a part at y 10 with height 30 starts at row 60 from the bottom (100
// - 10 - 30).
std::unique_ptr<TRawBMP> CutBitmap(const TRawBMP& source, const QRect& part) {
  auto bitmap = std::make_unique<TRawBMP>();
  if (part.isEmpty()) return bitmap;
  bitmap->SetSize(part.width(), part.height());
  // Row-table coordinates count from the bottom.
  source.CopyRect(*bitmap, 0, 0, part.width(), part.height(), part.x(),
                  source.Height() - part.y() - part.height());
  return bitmap;
}

QImage TakeAsImage(std::unique_ptr<TRawBMP> bitmap) {
  if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return QImage();
  TRawBMP* owned = bitmap.release();
  return QImage(
      owned->Bits(), owned->Width(), owned->Height(), owned->RowInc(), QImage::Format_BGR888,
      [](void* info) { delete static_cast<TRawBMP*>(info); }, owned);
}

QRect NormalizeRect(QPoint a, QPoint b) {
  // Built from a size because QRect's two-point constructor counts both corners: x 10 and 30 give
  // width 20 here, not 21.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

QRect NormalizeRect(const QRect& rect) {
  return NormalizeRect(rect.topLeft(), rect.topLeft() + QPoint(rect.width(), rect.height()));
}

}  // namespace ravelo
