#pragma once

#include <QRect>
#include <array>
#include <optional>

// The fixed capture area as the settings keep it: left, top, right and bottom, right and bottom
// exclusive (left + width, top + height).
namespace ravelo {

// The stored left that means no area is defined.
inline constexpr int kNoCaptureArea = -99999;

// The area of four stored values, normalised (edges swapped when given the wrong way round)
// and cut to the screen; nullopt when left is kNoCaptureArea, or nothing of it is on the
// screen, or it has no width or height.
std::optional<QRect> CaptureAreaFromValues(int left, int top, int right, int bottom, const QRect& screen);
// The same for an area held as a rectangle.
std::optional<QRect> ClipCaptureArea(const QRect& area, const QRect& screen);
// The four values stored for an area: left, top, left + width, top + height.
std::array<int, 4> CaptureAreaValues(const QRect& area);

// The union of the monitors' rectangles: the screen an area may lie on.
QRect MonitorsUnion();

}  // namespace ravelo
