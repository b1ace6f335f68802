/*
 * Tests how monitors are listed and how one of them is settled on as primary. The primary rule is
 * tested on plain lists without a display. The X11 source is then asked about the screen as it is,
 * and again with two monitors and a work area set up for the test.
 */
#include "platform/MonitorSource.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/platform/X11TestWindows.h"

namespace ravelo::platform {
namespace {

TEST(SettlePrimaryMonitor, LeavesExactlyOnePrimary) {
  struct Case {
    const char* name;
    std::vector<std::pair<QRect, bool>> monitors;  // rectangle, marked primary
    int primary;
  };
  const QRect left(0, 0, 800, 600), right(800, 0, 800, 600), above(0, -600, 800, 600);
  const Case cases[] = {
      {"the marked one", {{left, false}, {right, true}}, 1},
      {"the first marked one", {{left, true}, {right, true}}, 0},
      {"none marked: the one at 0,0", {{right, false}, {left, false}}, 1},
      {"none at 0,0: the first", {{right, false}, {above, false}}, 0},
      {"one alone", {{right, false}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MonitorInfo> monitors;
    // Handle, name and work area are the same in kind for all entries, so the choice can rest only
    // on the mark, the position and the order.
    for (const auto& [rect, primary] : c.monitors) monitors.push_back({0, "", primary, rect, rect});
    SettlePrimaryMonitor(monitors);
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i)
      EXPECT_EQ(monitors[i].primary, i == c.primary) << i;
  }
  std::vector<MonitorInfo> none;
  SettlePrimaryMonitor(none);
  EXPECT_TRUE(none.empty());
}

TEST(X11MonitorSource, OneScreenIsOnePrimaryMonitor) {
  X11_TEST_SETUP();
  const auto monitors = CreateX11MonitorSource()->Monitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].monitor, x.ScreenRect());
  EXPECT_EQ(monitors[0].work, x.ScreenRect());
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_FALSE(monitors[0].device.empty());
  EXPECT_NE(monitors[0].handle, 0u);
}

TEST(X11MonitorSource, ListsMonitorsSetWithRandr) {
  X11_TEST_SETUP();
  const QRect screen = x.ScreenRect();
  // A desktop that keeps a 30-pixel panel at the top of the screen.
  x.SetCardinals(x.root(), "_NET_WORKAREA", "CARDINAL",
                 {0, 30, static_cast<unsigned long>(screen.width()),
                  static_cast<unsigned long>(screen.height() - 30)});
  // The list is read while the two monitors exist. They and the work area are removed before the
  // first ASSERT, which returns at once when it fails and would otherwise leave them to later
  // tests.
  std::vector<MonitorInfo> monitors;
  {
    test::TwoMonitors two(x.display(), screen);
    monitors = CreateX11MonitorSource()->Monitors();
  }
  x.DeleteProperty(x.root(), "_NET_WORKAREA");

  std::map<std::string, MonitorInfo> byName;
  for (const auto& m : monitors) byName[m.device] = m;
  ASSERT_EQ(monitors.size(), 2u);
  ASSERT_TRUE(byName.count("RaveloLeft") && byName.count("RaveloRight"));
  // The right half takes the odd pixel: a width of 1025 splits into 512 and 513.
  const int half = screen.width() / 2;
  EXPECT_EQ(byName["RaveloLeft"].monitor, QRect(0, 0, half, screen.height()));
  EXPECT_EQ(byName["RaveloRight"].monitor, QRect(half, 0, screen.width() - half, screen.height()));
  // The work area is set for the whole desktop, so each monitor's share is its overlap with it. On
  // a 1280x800 screen the right monitor gets 640,30 with size 640x770.
  EXPECT_EQ(byName["RaveloRight"].work, QRect(half, 30, screen.width() - half, screen.height() - 30));
  EXPECT_NE(byName["RaveloLeft"].handle, byName["RaveloRight"].handle);
  EXPECT_TRUE(byName["RaveloLeft"].primary);
  EXPECT_FALSE(byName["RaveloRight"].primary);
  EXPECT_EQ(CreateX11MonitorSource()->Monitors().size(), 1u);
}

}  // namespace
}  // namespace ravelo::platform
