#include "webcapture/Pagecapture.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(PageCapture, PlanCoversThePageOrCutsItToTheCaps) {
  struct Case {
    TPageMetrics metrics;
    int maxSide;
    std::int64_t maxPixels;
    QSize size;
    bool cut;
    std::size_t pieces;
  };
  const Case cases[] = {
      // A page within the view: one piece, the view's size.
      {{{600, 300}, {785, 400}, {800, 400}}, kMaxPageSide, kMaxPagePixels, {800, 400}, false, 1},
      // 3000 rows in a view of 400 with a vertical bar: 8 pieces.
      {{{785, 3000}, {785, 400}, {800, 400}}, kMaxPageSide, kMaxPagePixels, {800, 3000}, false, 8},
      // Wider than the view as well: bars on both sides, pieces in rows and columns.
      {{{1000, 900}, {785, 385}, {800, 400}}, kMaxPageSide, kMaxPagePixels, {1015, 915}, false, 6},
      // Taller than a side may be.
      {{{785, 20000}, {785, 400}, {800, 400}}, 16384, kMaxPagePixels, {800, 16384}, true, 41},
      // More pixels than the budget.
      {{{785, 20000}, {785, 400}, {800, 400}}, 16384, 800 * 1000, {800, 1000}, true, 3},
      // Wider than a side may be.
      {{{30000, 400}, {800, 400}, {800, 400}}, 16384, kMaxPagePixels, {16384, 400}, true, 21},
  };
  for (const Case& c : cases) {
    const TPagePlan plan = PlanPageCapture(c.metrics, c.maxSide, c.maxPixels);
    SCOPED_TRACE(c.metrics.Page.height());
    EXPECT_EQ(plan.Size, c.size);
    EXPECT_EQ(plan.Cut, c.cut);
    EXPECT_EQ(plan.Scrolls.size(), c.pieces);
    EXPECT_LE(std::int64_t{plan.Size.width()} * plan.Size.height(), c.maxPixels);
  }
}

// A view of the page scrolled to `top`: row y of the page in the grey value y, a red bar
// column on the right.
QImage View(const TPageMetrics& m, int top) {
  QImage view(m.View, QImage::Format_RGB32);
  view.fill(Qt::red);
  for (int y = 0; y < m.Client.height(); ++y)
    for (int x = 0; x < m.Client.width(); ++x) view.setPixel(x, y, qRgb(top + y, top + y, top + y));
  return view;
}

TEST(PageCapture, ViewsStitchIntoEveryRowOnceAtTheirScrolledPlace) {
  // 250 rows through a view of 60: the last view is where the browser stops, at 190.
  const TPageMetrics m{{20, 250}, {20, 60}, {24, 60}};
  const TPagePlan plan = PlanPageCapture(m);
  QImage bitmap(plan.Size, QImage::Format_RGB32);
  bitmap.fill(Qt::black);
  for (const QPoint& to : plan.Scrolls) {
    const int top = std::min(to.y(), m.Page.height() - m.Client.height());
    PlaceView(bitmap, plan, m, View(m, top), QPoint(0, top));
  }
  ASSERT_EQ(bitmap.size(), QSize(24, 250));
  for (int y = 0; y < 250; ++y) {
    ASSERT_EQ(bitmap.pixel(3, y), qRgb(y, y, y)) << y;
    ASSERT_EQ(bitmap.pixel(22, y), qRgb(255, 0, 0)) << y;
  }
}

}  // namespace
}  // namespace ravelo
