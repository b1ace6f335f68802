#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <string>

#include "imaging/Rawbmp.h"
#include "tests/capture/PickDriver.h"
#include "tests/platform/X11TestWindows.h"

namespace ravelo::test {

// Pointer and key events sent through XTest on the test's own connection.
class FakeInput {
 public:
  explicit FakeInput(Display* display) : display_(display) {}
  void Move(QPoint to);
  void Button(int button, bool press);
  // Press at `from`, move in a few steps to `to`, release there.
  void Drag(QPoint from, QPoint to, int button = 1);
  void Click(QPoint at, int button = 1);
  void Key(unsigned long keysym);

 private:
  Display* display_;
};

// "" when every pixel of the bitmap equals the pattern of the screen rectangle it should have
// come from (its size included), else where the first difference is.
std::string PatternMismatch(const TRawBMP& bitmap, const QRect& source);

// A pattern window over the whole screen, so that any cut of the screen shows where it came
// from; the pointer is parked at the screen's top-left corner.
Window CoverScreenWithPattern(TestConnection& x);

}  // namespace ravelo::test
