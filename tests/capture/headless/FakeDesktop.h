#pragma once

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <gtest/gtest.h>
#include <string>

#include "imaging/Rawbmp.h"
#include "tests/support/FakePlatform.h"

class QWidget;

namespace ravelo::test {

// A colour of its own for every pixel of a screen up to 4096 x 4096.
QRgb DesktopPatternAt(QPoint at);
// The pattern of a screen rectangle.
QImage DesktopPattern(const QRect& rect);

// "" when the bitmap shows the picture pixel for pixel (its size included), else where the
// first difference is.
std::string BitmapMismatch(const TRawBMP& bitmap, const QImage& picture);

// A mouse event to the widget at a point of its own.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton);

// Each test on a fake platform of its own, its desktop showing the pattern and the monitor list
// read from it.
class FakeDesktopTest : public ::testing::Test {
 protected:
  FakeDesktopTest();
  ScopedFakePlatform fake_;
};

}  // namespace ravelo::test
