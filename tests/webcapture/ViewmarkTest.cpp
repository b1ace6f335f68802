#include "webcapture/Viewmark.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

// A mark painted over page content at device-pixel scales that put its cells between pixels
// reads back its number, through an inverting colour filter too; content alone, or a mark
// half covered, reads as none.
TEST(ViewMark, ReadsTheNumberItWasPaintedWithAndNothingElse) {
  for (const double scale : {1.0, 1.3, 1.5, 2.0, 0.5}) {
    SCOPED_TRACE(scale);
    const double cell = ViewMarkCellCss(scale) * scale;
    EXPECT_GE(cell, 4.0);
    for (const int number : {0, 1, 0x5A5A, 0xFFFF, 12345}) {
      QImage view(400, 60, QImage::Format_RGB32);
      view.fill(qRgb(0, 40, 200));
      const QPointF origin(0.4 * scale, 3.7 * scale);
      PaintViewMark(view, origin, cell, number);
      EXPECT_EQ(ReadViewMark(view, origin, cell), number);
      view.invertPixels();
      EXPECT_EQ(ReadViewMark(view, origin, cell), number) << "inverted";
    }
    QImage content(400, 60, QImage::Format_RGB32);
    for (int x = 0; x < content.width(); ++x)
      for (int y = 0; y < content.height(); ++y) content.setPixel(x, y, qRgb(x % 256, 40, 200));
    EXPECT_EQ(ReadViewMark(content, {0, 0}, cell), std::nullopt);
    PaintViewMark(content, {0, 0}, cell, 0xFFFF);
    QImage covered = content;
    covered.fill(qRgb(0, 0, 0));
    EXPECT_EQ(ReadViewMark(covered, {0, 0}, cell), std::nullopt);
    for (int x = static_cast<int>(cell * 10); x < content.width(); ++x)
      for (int y = 0; y < content.height(); ++y) content.setPixel(x, y, qRgb(90, 200, 10));
    EXPECT_EQ(ReadViewMark(content, {0, 0}, cell), std::nullopt) << "half covered";
    EXPECT_EQ(ReadViewMark(content, {390, 0}, cell), std::nullopt) << "beyond the picture";
  }
}

}  // namespace
}  // namespace ravelo
