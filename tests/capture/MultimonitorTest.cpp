/*
 * Checks the monitor list: lookups by index, handle and point, the captions, and the clipping of
 * rectangles. InitMonitors replaces a list that the lookups share, so it is called before them in
 * each test. All tests but the last give it made-up monitors; the last reads those of the X
 * server.
 */
#include "capture/Multimonitor.h"

#include <gtest/gtest.h>

#include "tests/capture/CaptureTestSupport.h"

namespace ravelo {
namespace {

// The first monitor's two rectangles differ in height, 512 and 480, so the 512 that the tests
// expect can only come from the first one. The second monitor ends at y 300, which leaves an area
// below it that belongs to no monitor.
std::vector<platform::MonitorInfo> SideBySide() {
  return {{11, "DP-1", true, QRect(0, 0, 640, 512), QRect(0, 0, 640, 480)},
          {22, "HDMI-1", false, QRect(640, 0, 400, 300), QRect(640, 0, 400, 300)}};
}

TEST(Multimonitor, ListsMonitorsWithIndexesAndCaptions) {
  InitMonitors(SideBySide());
  ASSERT_EQ(MonitorCount(), 2);
  EXPECT_TRUE(HasSeveralMonitors());
  // Index counts from 1, while MonitorByIndex counts from 0.
  EXPECT_EQ(MonitorByIndex(1)->Index, 2);
  EXPECT_EQ(MonitorByIndex(2), nullptr);
  EXPECT_EQ(MonitorByIndex(-1), nullptr);
  EXPECT_EQ(MonitorByHandle(22), MonitorByIndex(1));
  EXPECT_EQ(MonitorByHandle(33), nullptr);
  EXPECT_EQ(PrimaryMonitor(), MonitorByIndex(0));
  EXPECT_EQ(MonitorCaption(*MonitorByIndex(0)), "DP-1 (640x512) *");
  EXPECT_EQ(MonitorCaption(*MonitorByIndex(1)), "HDMI-1 (400x300) ");
  InitMonitors({SideBySide()[0]});
  EXPECT_FALSE(HasSeveralMonitors());
}

TEST(Multimonitor, MonitorAtPointCountsEveryEdgeAndPrefersTheFirst) {
  InitMonitors(SideBySide());
  struct Case {
    QPoint point;
    int index;  // -1: none
  };
  // The right and bottom edges count as inside. So x 640 lies on both monitors and the first one
  // listed wins, x 1040 (640 + 400) is still on the second, and 1041 is on none.
  const Case cases[] = {{{0, 0}, 0},      {{639, 200}, 0}, {{640, 200}, 0}, {{641, 200}, 1},
                        {{1040, 300}, 1}, {{1041, 0}, -1}, {{700, 400}, -1}, {{-1, 0}, -1}};
  for (const auto& c : cases) {
    const TMonitorInfo* monitor = MonitorAtPoint(c.point);
    EXPECT_EQ(monitor ? monitor->Index - 1 : -1, c.index) << c.point.x() << "," << c.point.y();
  }
}

TEST(Multimonitor, ClipToMonitorsKeepsWhatTheMonitorsShow) {
  InitMonitors(SideBySide());
  struct Case {
    QRect rect, shown;
  };
  // The result is one rectangle around all the visible parts: the huge one becomes 1040x512,
  // including the corner below the smaller monitor. The one at 600,400 keeps only the 40 pixels up
  // to x 640, as the second monitor has ended at y 300.
  const Case cases[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}},            // on one monitor
      {{-100, -100, 9000, 9000}, {0, 0, 1040, 512}},   // far larger than the screens
      {{600, 100, 100, 50}, {600, 100, 100, 50}},      // across both
      {{700, 200, 100, 300}, {700, 200, 100, 100}},    // below the smaller one's bottom
      {{600, 400, 100, 50}, {600, 400, 40, 50}},       // partly beside the smaller one
      {{700, 400, 50, 50}, {}},                        // between the monitors' edges
      {{-500, 0, 100, 100}, {}},                       // off every monitor
  };
  for (const auto& c : cases) EXPECT_EQ(ClipToMonitors(c.rect), c.shown) << c.rect.x() << "," << c.rect.y();
}

TEST(Multimonitor, ReadsTheServersMonitors) {
  X11_TEST_SETUP();
  {
    test::TwoMonitors two(x.display(), x.ScreenRect());
    InitMonitors();
    ASSERT_EQ(MonitorCount(), 2);
    EXPECT_EQ(PrimaryMonitor()->Device, "RaveloLeft");
    EXPECT_EQ(PrimaryScreenRect(), QRect(0, 0, x.ScreenRect().width() / 2, x.ScreenRect().height()));
  }
  InitMonitors();
  EXPECT_EQ(MonitorCount(), 1);
  EXPECT_EQ(PrimaryScreenRect(), x.ScreenRect());
}

}  // namespace
}  // namespace ravelo
