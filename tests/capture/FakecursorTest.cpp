/*
 * Drives the point picker with real pointer and key events, first on a screen split in two
 * monitors, then on a whole one. WhenPickReady is called before PickPoint, because its action runs
 * from the event loop while PickPoint waits for the pick.
 */
#include "capture/Fakecursor.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "capture/Multimonitor.h"
#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <X11/keysym.h>

namespace ravelo {
namespace {

TEST(TFormFakeCursor, PicksAScreenPointOnTheMonitorItFollows) {
  X11_TEST_SETUP();
  test::CoverScreenWithPattern(x);
  test::FakeInput input(x.display());
  const QRect screen = x.ScreenRect();
  const QRect left(0, 0, screen.width() / 2, screen.height());
  const QRect right(left.width(), 0, screen.width() - left.width(), screen.height());
  std::optional<QPoint> picked;
  {
    test::TwoMonitors two(x.display(), screen);
    InitMonitors();
    // The form starts on the monitor under the pointer, so the pointer must be on the left one
    // before the form is made.
    input.Move(QPoint(20, 20));
    TFormFakeCursor form;
    EXPECT_EQ(form.geometry(), left);
    test::WhenPickReady([&](TPickForm& shown) {
      input.Move(right.topLeft() + QPoint(40, 50));
      // Within a few ticks of its timer the picker moves to the other monitor.
      auto* poll = new QTimer(&shown);
      QObject::connect(poll, &QTimer::timeout, &shown, [&, poll, deadline = QDeadlineTimer(test::kWaitMs)] {
        // An expired deadline goes on to the click as well, so a picker that did not move fails
        // the test.
        if (shown.geometry() != right && !deadline.hasExpired()) return;
        poll->stop();
        EXPECT_EQ(shown.geometry(), right) << "the picker stayed on its monitor";
        input.Click(right.topLeft() + QPoint(40, 50));
      });
      poll->start(20);
    });
    picked = form.PickPoint();
  }
  InitMonitors();
  EXPECT_EQ(picked, right.topLeft() + QPoint(40, 50));

  // Made after InitMonitors has read the list again, so this form covers the whole screen.
  TFormFakeCursor single;
  EXPECT_EQ(single.geometry(), screen);
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  EXPECT_FALSE(single.PickPoint());
}

}  // namespace
}  // namespace ravelo
