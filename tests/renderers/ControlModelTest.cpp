/*
 * Checks two promises of painting a control: it stays inside the control's bounds and restores the
 * painter, and it gives the same image when several threads paint at once. Both compare pixels,
 * the first against an untouched white frame, the second against images rendered beforehand on one
 * thread.
 */
#include "renderers/ControlModel.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "renderers/Gpshape.h"
#include "renderers/TilePanel.h"
#include "renderers/pimShape.h"
#include "tests/renderers/RenderTestSupport.h"

namespace ravelo {
namespace {

TEST(ControlModelTest, PaintsOnlyInsideItsBoundsAndLeavesThePainterAsItWas) {
  TManyShape shape;
  shape.SetBounds(0, 0, 20, 20);
  shape.SetOutlineWidth(9);  // a wide outline would reach outside
  shape.SetSurfaceType(stGradientFill);
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(10, 10);
  shape.Paint(painter);
  EXPECT_FALSE(painter.hasClipping());
  EXPECT_EQ(painter.transform(), QTransform::fromTranslate(10, 10));
  painter.end();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Bounds of 20 x 20 moved by 10 cover pixels 10 to 29 on each axis; the other 1200 pixels
      // must still be white.
      const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
      if (!inside) {
        ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFF) << x << "," << y;
      }
    }
  EXPECT_NE(image.pixel(20, 20), 0xFFFFFFFF);
}

// Export jobs paint layers on worker threads: paints of the same kind at the same time must
// not disturb one another.
TEST(ControlModelTest, PaintsTheSameOnSeveralThreadsAtOnce) {
  TpimShape shape;
  shape.SetBounds(0, 0, 90, 70);
  shape.SetShape(pstUser);
  shape.SetGradient(true);
  shape.SetFillDirection(pgdCircOut);
  shape.SetCaption("Ravelo");
  shape.SetSelected(true);
  shape.SetUserVectors(TStringList{"a=0,0,1,0.2,0.6,1", "0,0,3,255,1,1=0,1,1,0"});
  TTilePanel panel;
  panel.SetTileColor(clWhite);
  panel.SetLines(TStringList{"<CENTER><B>bold</B> and plain words that wrap</CENTER>", "<RIGHT><I>right</I>"});

  const QImage shapeAlone = test::Render(shape), panelAlone = test::Render(panel);
  std::vector<std::future<bool>> jobs;
  // Odd jobs paint the shape and even ones the panel, so three threads share each object.
  // std::launch::async matters: deferred jobs would run one after another inside get().
  for (int i = 0; i < 6; ++i)
    jobs.push_back(std::async(std::launch::async, [&, i] {
      for (int round = 0; round < 10; ++round) {
        const bool same = i % 2 ? test::Render(shape) == shapeAlone : test::Render(panel) == panelAlone;
        if (!same) return false;
      }
      return true;
    }));
  for (auto& job : jobs) EXPECT_TRUE(job.get());
}

}  // namespace
}  // namespace ravelo
