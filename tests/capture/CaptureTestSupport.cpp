/*
 * Sends pointer and key events to the X server through XTest and compares grabbed pixels with the
 * pattern the test windows show. Calls end in XSync, so the server has taken the events when they
 * return, though the program that receives them may still have to read them.
 */
#include "tests/capture/CaptureTestSupport.h"

#include <X11/extensions/XTest.h>

namespace ravelo::test {

void FakeInput::Move(QPoint to) {
  XTestFakeMotionEvent(display_, -1, to.x(), to.y(), CurrentTime);
  XSync(display_, False);
}

void FakeInput::Button(int button, bool press) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), press ? True : False, CurrentTime);
  XSync(display_, False);
}

void FakeInput::Drag(QPoint from, QPoint to, int button) {
  Move(from);
  Button(button, true);
  // Multiplying before dividing makes the fourth step land exactly on `to`: from x 100 to 300 the
  // pointer passes 150, 200, 250 and 300.
  for (int step = 1; step <= 4; ++step) Move(from + (to - from) * step / 4);
  Button(button, false);
}

void FakeInput::Click(QPoint at, int button) {
  Move(at);
  Button(button, true);
  Button(button, false);
}

void FakeInput::Key(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

std::string PatternMismatch(const TRawBMP& bitmap, const QRect& source) {
  if (bitmap.Width() != source.width() || bitmap.Height() != source.height())
    return "size " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()) +
           ", wanted " + std::to_string(source.width()) + "x" + std::to_string(source.height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Bits() + static_cast<std::size_t>(y) * bitmap.RowInc();
    for (int x = 0; x < bitmap.Width(); ++x, row += 3) {
      // A pixel's bytes lie in the order blue, green, red and are joined to 0xRRGGBB for the
      // comparison with PatternAt.
      const std::uint32_t pixel = (row[2] << 16) | (row[1] << 8) | row[0];
      if (pixel != PatternAt(source.x() + x, source.y() + y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " came from elsewhere";
    }
  }
  return "";
}

Window CoverScreenWithPattern(TestConnection& x) {
  const Window window = x.CreateWindow(x.ScreenRect());
  FakeInput(x.display()).Move(QPoint(0, 0));
  return window;
}

}  // namespace ravelo::test
