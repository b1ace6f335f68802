/*
 * Checks the size and draw style that ComputeViewerZoom gives for a zoom percentage, mostly with a
 * 200 by 100 picture in a 600 by 400 box. Above 0 the picture is scaled, at 0 it takes the box
 * less 4 each way (596 by 396), and below 0 nothing applies.
 */
#include "catalog/Viewerzoom.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(ViewerZoom, SizeAndStyleForEachZoom) {
  struct Case {
    int zoom;
    bool margini, adatta;
    bool apply;
    int width, height;
    TDrawStyle style;
    bool keepStyle;
  } cases[] = {
      {100, false, false, true, 200, 100, dsDraw, false},
      {50, false, false, true, 100, 50, dsResize, false},
      {110, false, false, true, 220, 110, dsResize, false},
      {33, false, false, true, 66, 33, dsResize, false},       // truncated
      {0, true, false, true, 596, 396, dsResize, false},       // fit with margins: the box less 4
      {0, false, true, true, 596, 396, dsStretch, false},      // fit by stretching
      {0, false, false, true, 596, 396, dsDraw, true},         // zoomed out to 0: the last style stays
      {-10, false, false, false, 0, 0, dsDraw, false},         // below 0 nothing changes
  };
  for (const Case& c : cases) {
    const TViewerZoom z = ComputeViewerZoom(c.zoom, 200, 100, 600, 400, c.margini, c.adatta);
    EXPECT_EQ(z.Apply, c.apply) << c.zoom;
    // The sizes and style in a row that does not apply are fillers.
    if (!c.apply) continue;
    EXPECT_EQ(z.Width, c.width) << c.zoom;
    EXPECT_EQ(z.Height, c.height) << c.zoom;
    EXPECT_EQ(z.KeepStyle, c.keepStyle) << c.zoom;
    // With KeepStyle the caller's last style counts, so Style is not compared.
    if (!c.keepStyle) {
      EXPECT_EQ(z.Style, c.style) << c.zoom;
    }
  }
}

TEST(ViewerZoom, NothingWithoutAPicture) {
  EXPECT_FALSE(ComputeViewerZoom(100, 0, 0, 600, 400, false, false).Apply);
  // One side of 0 is enough to refuse, even when fitting.
  EXPECT_FALSE(ComputeViewerZoom(0, 0, 100, 600, 400, true, false).Apply);
}

TEST(ViewerZoom, TenStepsOutFromOneHundredReachTheFit) {
  int zoom = 100;
  for (int i = 0; i < 10; ++i) zoom -= kZoomStep;
  EXPECT_EQ(zoom, 0);
  EXPECT_TRUE(ComputeViewerZoom(zoom, 200, 100, 600, 400, false, false).KeepStyle);
  // One more step gives -10, which is refused.
  EXPECT_FALSE(ComputeViewerZoom(zoom - kZoomStep, 200, 100, 600, 400, false, false).Apply);
}

}  // namespace
}  // namespace ravelo
