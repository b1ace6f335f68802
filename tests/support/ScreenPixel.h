#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/EventPump.h"

namespace ravelo::test {

// Whether the X server shows expected at a point of widget once the window has been painted;
// a failure names the colour it showed instead.
inline bool ShowsOnScreen(const QWidget& widget, QPoint point, const QColor& expected) {
  QColor seen;
  const bool shown = PumpUntil([&] {
    const QPoint at = widget.mapToGlobal(point);
    seen = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    return seen == expected;
  });
  if (!shown) ADD_FAILURE() << "the screen shows " << seen.name().toStdString() << ", not " << expected.name().toStdString();
  return shown;
}

}  // namespace ravelo::test
