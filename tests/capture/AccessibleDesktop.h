#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <optional>

#include "platform/DesktopAccessibility.h"
#include "tests/support/TempDir.h"

#include <X11/Xlib.h>

// What the tests of the scrolling capture against other programs share: a desktop whose
// accessibility Ravelo has turned on, and what they ask of it.
namespace ravelo::test {

// Ravelo has started on a desktop whose accessibility was off: it is on from now on, as Ravelo
// turns it on at its start, and the programs a test starts come after, before the capture.
class AccessibleDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;

 private:
  TempDir folder_;
  std::optional<platform::DesktopAccessibility> ravelo_;
};

// Whether the program at the point shows a view there that the desktop's accessibility interface
// reaches: a program joins it some time after it starts, longer on a busy machine.
bool Exposed(QPoint point);

// Whether a key of the keyboard is held down.
bool AnyKeyDown(Display* display);

}  // namespace ravelo::test
