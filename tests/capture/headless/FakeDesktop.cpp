/*
 * Supplies a desktop picture in which a pixel's colour tells its position, so a capture can be
 * checked against the same rectangle generated afresh. The fixture paints the fake platform's
 * desktop first and reads the monitors after that, before a test body runs.
 */
#include "tests/capture/headless/FakeDesktop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "capture/Multimonitor.h"

namespace ravelo::test {

QRgb DesktopPatternAt(QPoint at) {
  // Red and green are the coordinates modulo 256, blue numbers the 256-pixel tile: (700, 300)
  // gives 188, 44 and 2 + 16 * 1 = 18.
  return qRgb(at.x() % 256, at.y() % 256, at.x() / 256 + 16 * (at.y() / 256));
}

QImage DesktopPattern(const QRect& rect) {
  QImage picture(rect.size(), QImage::Format_RGB32);
  for (int y = 0; y < rect.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < rect.width(); ++x) row[x] = DesktopPatternAt(rect.topLeft() + QPoint(x, y));
  }
  return picture;
}

std::string BitmapMismatch(const TRawBMP& bitmap, const QImage& picture) {
  if (bitmap.Width() != picture.width() || bitmap.Height() != picture.height())
    return "size " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()) + ", wanted " +
           std::to_string(picture.width()) + "x" + std::to_string(picture.height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Rows lie RowInc() bytes apart, with three bytes a pixel, blue first.
    const std::uint8_t* row = bitmap.Bits() + static_cast<std::size_t>(y) * bitmap.RowInc();
    for (int x = 0; x < bitmap.Width(); ++x, row += 3)
      if (qRgb(row[2], row[1], row[0]) != (picture.pixel(x, y) | 0xFF000000u))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
  }
  return "";
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button) {
  // A release reports no button as still held; a move reports the held button but none as its
  // cause.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                    held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

FakeDesktopTest::FakeDesktopTest() {
  fake_->desktop = DesktopPattern(fake_->desktop.rect());
  InitMonitors();
}

}  // namespace ravelo::test
