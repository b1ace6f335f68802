/*
 * Checks that a caption carries at most one shortcut text and that a single monitor can be named
 * and grabbed. The grab runs while the patterned screen is split in two, and its pixels are
 * compared after the split has ended.
 */
#include "capture/Capturecommands.h"

#include <gtest/gtest.h>

#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "tests/capture/CaptureTestSupport.h"

namespace ravelo {
namespace {

TEST(CaptionWithShortcut, KeepsOneShortcutTextInTheCaption) {
  struct Case {
    const char* caption;
    const char* text;
    const char* result;
  };
  // A shortcut already in brackets is replaced, not added to, and "(None)" removes the brackets
  // too.
  const Case cases[] = {
      {"Cattura desktop", "Ctrl+F8", "Cattura desktop (Ctrl+F8)"},
      {"Cattura desktop (Ctrl+F8)", "Ctrl+F8", "Cattura desktop (Ctrl+F8)"},
      {"Cattura desktop (Ctrl+F8)", "Shift+F1", "Cattura desktop (Shift+F1)"},
      {"Cattura desktop (Ctrl+F8)", "(None)", "Cattura desktop"},
      {"Cattura", "(None)", "Cattura"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionWithShortcut(c.caption, c.text), c.result) << c.caption;
}

TEST(Capturecommands, MonitorItemsAndMonitorGrabs) {
  X11_TEST_SETUP();
  test::CoverScreenWithPattern(x);
  const QRect screen = x.ScreenRect();
  std::unique_ptr<TRawBMP> right;
  {
    test::TwoMonitors two(x.display(), screen);
    InitMonitors();
    ASSERT_EQ(MonitorCount(), 2);
    EXPECT_EQ(MonitorMenuCaption(1, *MonitorByIndex(0)),
              "Display 1 - RaveloLeft (" + std::to_string(screen.width() / 2) + "x" +
                  std::to_string(screen.height()) + ") *");
    TScreenGrabber grabber;
    grabber.Delay = 0;
    right = CaptureMonitorImage(grabber, *MonitorByIndex(1));
  }
  // The split ended with the block, so the list is read again; otherwise it would still hold the
  // two halves.
  InitMonitors();
  ASSERT_TRUE(right);
  // The right half gets the odd pixel: a width of 1025 gives 512 on the left and 513 on the right.
  EXPECT_EQ(test::PatternMismatch(*right, QRect(screen.width() / 2, 0, screen.width() - screen.width() / 2,
                                                screen.height())),
            "");
}

}  // namespace
}  // namespace ravelo
