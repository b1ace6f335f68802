/*
 * Turns accessibility on for tests that have a display, and asks the live desktop whether an
 * accessible view lies at a point and whether a key is down.
 */
#include "tests/capture/AccessibleDesktop.h"

#include <algorithm>
#include <iterator>

#include "platform/Services.h"

namespace ravelo::test {

void AccessibleDesktopTest::SetUp() {
  // Only on the tests' own session bus, which they have with a display.
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) ravelo_.emplace(folder_.Path() + "AccessibilityTurnedOn");
}

bool Exposed(QPoint point) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const platform::WindowId top = windows.TopLevelWindowAt(point);
  const auto accessibility = platform::CurrentServices().OpenAccessibility();
  return top && accessibility && accessibility->At(point, windows.ProcessOf(top)).view;
}

bool AnyKeyDown(Display* display) {
  char keys[32];
  // The server fills the 32 bytes with one bit for each of 256 key codes, so a nonzero byte means
  // a held key.
  XQueryKeymap(display, keys);
  return std::any_of(std::begin(keys), std::end(keys), [](char k) { return k != 0; });
}

}  // namespace ravelo::test
