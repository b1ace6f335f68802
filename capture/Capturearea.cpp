/*
 * Turns stored edges into a rectangle and back, clipping to a given screen.
 */
#include "capture/Capturearea.h"

#include <algorithm>

#include "capture/Multimonitor.h"

namespace ravelo {

std::optional<QRect> CaptureAreaFromValues(int left, int top, int right, int bottom, const QRect& screen) {
  if (left == kNoCaptureArea) return std::nullopt;
  // In 64 bits: values read from a settings file may be anything.
  const auto clamp = [](long long v, int low, int high) { return static_cast<int>(std::clamp<long long>(v, low, high)); };
  const long long x0 = std::min(left, right), x1 = std::max(left, right);
  const long long y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  const int sx1 = screen.x() + screen.width(), sy1 = screen.y() + screen.height();
  // QRect's second corner is inclusive, hence the - 1. On a 1920 wide screen, left 2000 and right
  // 1800 become 1800 and 1920, so x runs from 1800 to 1919, width 120.
  const QRect area(QPoint(clamp(x0, screen.x(), sx1), clamp(y0, screen.y(), sy1)),
                   QPoint(clamp(x1, screen.x(), sx1) - 1, clamp(y1, screen.y(), sy1) - 1));
  // An area wholly off the screen has both edges clamped to the same value, which leaves no width
  // or height.
  if (area.isEmpty()) return std::nullopt;
  return area;
}

std::optional<QRect> ClipCaptureArea(const QRect& area, const QRect& screen) {
  const auto values = CaptureAreaValues(area);
  return CaptureAreaFromValues(values[0], values[1], values[2], values[3], screen);
}

std::array<int, 4> CaptureAreaValues(const QRect& area) {
  return {area.x(), area.y(), area.x() + area.width(), area.y() + area.height()};
}

QRect MonitorsUnion() {
  QRect screen;
  // The null rectangle adds nothing to the first union; a null monitor ends the loop.
  for (int i = 0; const TMonitorInfo* monitor = MonitorByIndex(i); ++i) screen |= monitor->Monitor;
  return screen;
}

}  // namespace ravelo
