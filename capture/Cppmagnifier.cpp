/*
 * Copies a small rectangle of the screen around the cursor and shows it enlarged on a widget. On a
 * timer tick Refresh finds the pointer, has LensRect choose the rectangle, grabs it into pixels_
 * and lets StretchLens draw it on canvas_; paintEvent then just copies canvas_ to the widget.
 * canvas_ outlives a refresh, so copy modes that use the destination combine with the previous
 * picture, overlays included.
 */
#include "capture/Cppmagnifier.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "capture/Capturearea.h"
#include "capture/Screenpixels.h"
#include "platform/Services.h"

namespace ravelo {

// A 110 by 110 control at zoom 2 gives a 55 by 55 lens. With the cursor at (10, 500) on a 1920 by
// 1080 monitor at the origin, x would be -17 and is held at 0, while y is 473: near an edge the
// cursor is off the lens's centre.
QRect LensRect(QPoint cursor, QSize control, int zoom, const QRect& monitor) {
  zoom = std::max(zoom, 1);
  const int width = std::clamp(control.width() / zoom, 1, std::max(monitor.width(), 1));
  const int height = std::clamp(control.height() / zoom, 1, std::max(monitor.height(), 1));
  const int x = std::clamp(cursor.x() - width / 2, monitor.left(), monitor.left() + monitor.width() - width);
  const int y = std::clamp(cursor.y() - height / 2, monitor.top(), monitor.top() + monitor.height() - height);
  return QRect(x, y, width, height);
}

std::uint32_t ApplyRasterOp(ThkCopyMode mode, std::uint32_t s, std::uint32_t d, std::uint32_t p) {
  std::uint32_t result = 0;
  switch (mode) {
    case ThkCopyMode::thkBlackness: result = 0; break;
    case ThkCopyMode::thkDstInvert: result = ~d; break;
    case ThkCopyMode::thkMergeCopy: result = p & s; break;
    case ThkCopyMode::thkMergePaint: result = ~s | d; break;
    case ThkCopyMode::thkNotSrcCopy: result = ~s; break;
    case ThkCopyMode::thkNotSrcErase: result = ~(s | d); break;
    case ThkCopyMode::thkPatCopy: result = p; break;
    case ThkCopyMode::thkPatInvert: result = p ^ d; break;
    case ThkCopyMode::thkPatPaint: result = p | ~s | d; break;
    case ThkCopyMode::thkSrcAnd: result = s & d; break;
    case ThkCopyMode::thkSrcCopy: result = s; break;
    case ThkCopyMode::thkSrcErase: result = s & ~d; break;
    case ThkCopyMode::thkSrcInvert: result = s ^ d; break;
    case ThkCopyMode::thkSrcPaint: result = s | d; break;
    case ThkCopyMode::thkWhiteness: result = 0xFFFFFF; break;
  }
  // The inverting modes set the top byte too; the mask brings the result back to 0x00RRGGBB.
  return result & 0xFFFFFF;
}

void StretchLens(const TRawBMP& source, QImage& target, ThkCopyMode mode, std::uint32_t pattern) {
  if (source.Width() == 0 || source.Height() == 0 || target.isNull()) return;
  const int width = target.width(), height = target.height();
  // Byte offsets of the source pixel for each target column, worked out once for all rows: 55
  // pixels over 110 columns puts column 109 on pixel 54, offset 162.
  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<std::size_t>(x)] = static_cast<int>(std::int64_t{x} * source.Width() / width) * 3;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row =
        source.Bits() + static_cast<std::size_t>(std::int64_t{y} * source.Height() / height) * source.RowInc();
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* bgr = row + columns[static_cast<std::size_t>(x)];
      const std::uint32_t s = (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
      out[x] = 0xFF000000u | (mode == ThkCopyMode::thkSrcCopy ? s : ApplyRasterOp(mode, s, out[x] & 0xFFFFFF, pattern));
    }
  }
}

TCppMagnifier::TCppMagnifier(QWidget* parent) : QWidget(parent) {
  resize(110, 110);
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &TCppMagnifier::Refresh);
}

void TCppMagnifier::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active_)
    timer_.start();
  else
    timer_.stop();
  update();
}

void TCppMagnifier::Refresh() {
  const auto pointer = platform::CurrentServices().Windows().PointerPosition();
  if (pointer) cursor_ = *pointer;
  const QRect monitor = multiMonitor_ && !monitor_.isEmpty() ? monitor_ : MonitorsUnion();
  lens_ = LensRect(cursor_, size(), zoom_, monitor);
  if (canvas_.size() != size()) {
    canvas_ = QImage(size(), QImage::Format_RGB32);
    canvas_.fill(Qt::black);
  }
  // The lens's pixels keep their memory from one refresh to the next.
  if (GrabScreenInto(pixels_, lens_)) StretchLens(pixels_, canvas_, copyMode_, palette().color(backgroundRole()).rgb() & 0xFFFFFF);
  // Runs after the stretch, which would paint over the overlays, and before the repaint that shows
  // them.
  if (OnTimerEvent) OnTimerEvent();
  update();
}

void TCppMagnifier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!active_ || canvas_.isNull())
    painter.fillRect(rect(), palette().color(backgroundRole()));
  else
    painter.drawImage(0, 0, canvas_);
}

}  // namespace ravelo
