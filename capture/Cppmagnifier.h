#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/Rawbmp.h"

namespace ravelo {

// The raster operations of the lens's stretch, in their stored order.
enum class ThkCopyMode {
  thkBlackness,
  thkDstInvert,
  thkMergeCopy,
  thkMergePaint,
  thkNotSrcCopy,
  thkNotSrcErase,
  thkPatCopy,
  thkPatInvert,
  thkPatPaint,
  thkSrcAnd,
  thkSrcCopy,
  thkSrcErase,
  thkSrcInvert,
  thkSrcPaint,
  thkWhiteness,
};

// The lens of a control of the size at the zoom: (width / zoom) by (height / zoom) screen pixels
// centred on the cursor and kept inside the monitor; at least one pixel and never larger than
// the monitor.
QRect LensRect(QPoint cursor, QSize control, int zoom, const QRect& monitor);

// The colour the raster operation makes of a source, a destination and a pattern pixel
// (0x00RRGGBB each).
std::uint32_t ApplyRasterOp(ThkCopyMode mode, std::uint32_t source, std::uint32_t destination, std::uint32_t pattern);

// Stretches the source over the whole target (nearest neighbour), combining each pixel with
// what the target held by the copy mode; pattern is the brush colour (0x00RRGGBB).
void StretchLens(const TRawBMP& source, QImage& target, ThkCopyMode mode, std::uint32_t pattern);

// The magnifier lens: every Interval milliseconds it shows the screen around the cursor enlarged
// Zoom times, from the whole screen or, in several-monitor mode, from one monitor. The owner
// draws its overlays on Canvas() in OnTimerEvent. GUI thread only.
class TCppMagnifier : public QWidget {
  Q_OBJECT

 public:
  explicit TCppMagnifier(QWidget* parent = nullptr);

  bool Active() const { return active_; }
  void SetActive(bool active);
  bool MultiMonitor() const { return multiMonitor_; }
  void SetMultiMonitor(bool multiMonitor) { multiMonitor_ = multiMonitor; }
  int Interval() const { return timer_.interval(); }
  void SetInterval(int ms) { timer_.setInterval(ms); }
  int Zoom() const { return zoom_; }
  // Values below 1 are stored as 1.
  void SetZoom(int zoom) { zoom_ = zoom > 0 ? zoom : 1; }
  ThkCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(ThkCopyMode mode) { copyMode_ = mode; }
  // The monitor read in several-monitor mode (screen coordinates).
  void SetMonitor(const QRect& monitor) { monitor_ = monitor; }
  // Called after every refresh.
  std::function<void()> OnTimerEvent;

  // The cursor position and the lens rectangle of the last refresh, in screen coordinates, and
  // the screen pixels under the lens.
  QPoint LastCursor() const { return cursor_; }
  QRect LastLens() const { return lens_; }
  const TRawBMP& LensPixels() const { return pixels_; }
  // The picture on the control, on which the owner draws over the lens.
  QImage& Canvas() { return canvas_; }

  // One refresh: the lens taken from the screen and stretched over the control.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  bool active_ = false;
  bool multiMonitor_ = false;
  int zoom_ = 2;
  ThkCopyMode copyMode_ = ThkCopyMode::thkSrcCopy;
  QRect monitor_;
  QPoint cursor_;
  QRect lens_;
  TRawBMP pixels_;
  QImage canvas_;
};

}  // namespace ravelo
