#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>

// Views that scroll, reached through the desktop's accessibility interface: the control at a
// point, the nearest of its ancestors that scrolls and that one's vertical scroll bar, whose
// value moves the view and nothing else of the program.
namespace ravelo::platform {

// A vertical scroll bar's position, in the bar's own units: pixels, lines or rows, as the
// program chose.
struct ScrollBarValue {
  double value = 0, minimum = 0, maximum = 0;
  // The program's smallest move (a line); 0 when it gives none.
  double step = 0;
};

// Lives no longer than the AccessibleScrolling that found it.
class ScrollableView {
 public:
  virtual ~ScrollableView() = default;
  // The part of the screen through which the document scrolls, its scroll bars left out.
  virtual QRect DocumentRect() = 0;
  // nullopt once the view is gone.
  virtual std::optional<ScrollBarValue> Read() = 0;
  // Moves the view to the value; false when the program refused it or is gone.
  virtual bool SetValue(double value) = 0;
};

// What a program exposes at a screen point.
struct AccessibleAt {
  // The view that scrolls there: the accessible at the point and its nearest ancestor with a
  // vertical scroll bar that can move. Null when the program exposes no such view there.
  std::unique_ptr<ScrollableView> view;
  // Whether the control at the point changes its value when the wheel turns over it (a combo
  // box, a spin button, a slider, a dial, a date field, a row of tabs).
  bool takesTheWheel = false;
};

// Reaches the programs that joined the accessibility bus: GTK programs always do, Qt programs
// only when the desktop's accessibility was on as they started (DesktopAccessibility).
class AccessibleScrolling {
 public:
  virtual ~AccessibleScrolling() = default;
  // What lies at a screen point inside a window of the process; nothing where the program
  // exposes nothing there (or nothing at all).
  virtual AccessibleAt At(QPoint point, std::int64_t process) = 0;
};

// Over the accessibility bus of the session's bus; null where the session has neither.
std::unique_ptr<AccessibleScrolling> OpenAtspiScrolling();

}  // namespace ravelo::platform
