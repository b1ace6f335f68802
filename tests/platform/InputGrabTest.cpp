/*
 * Checks that a pointer and keyboard grab shuts out other X clients until its object is destroyed,
 * and that a failed grab says why. A second connection plays the other client, because X refuses a
 * grab only when a different client holds the device.
 */
#include "platform/InputGrab.h"

#include <gtest/gtest.h>

#include "tests/platform/X11TestWindows.h"

namespace ravelo::platform {
namespace {

// Lets go at once, so that a probe that succeeds does not hold the pointer itself. The sync makes
// the server act on the release before another connection asks.
int OtherClientGrab(test::TestConnection& other, Window window) {
  const int result = XGrabPointer(other.display(), window, False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
  XUngrabPointer(other.display(), CurrentTime);
  XSync(other.display(), False);
  return result;
}

TEST(InputGrab, HoldsPointerAndKeyboardUntilItEnds) {
  X11_TEST_SETUP();
  test::TestConnection other;
  const Window window = x.CreateWindow(QRect(0, 0, 200, 200));
  {
    const auto grab = GrabX11Input(window, true);
    ASSERT_TRUE(grab->Held()) << DescribeInputGrabStatus(grab->Outcome());
    EXPECT_EQ(OtherClientGrab(other, window), AlreadyGrabbed);
    EXPECT_EQ(XGrabKeyboard(other.display(), window, False, GrabModeAsync, GrabModeAsync,
                            CurrentTime),
              AlreadyGrabbed);
  }
  EXPECT_EQ(OtherClientGrab(other, window), GrabSuccess);
}

TEST(InputGrab, ReportsWhyItFailed) {
  X11_TEST_SETUP();
  test::TestConnection other;
  const Window window = x.CreateWindow(QRect(0, 0, 200, 200));
  // Created but not mapped, hence not viewable.
  const Window hidden = XCreateSimpleWindow(x.display(), x.root(), 0, 0, 10, 10, 0, 0, 0);
  XSync(x.display(), False);
  EXPECT_EQ(GrabX11Input(hidden, true)->Outcome(), InputGrabStatus::kNotViewable);
  EXPECT_EQ(GrabX11Input(0x7ffffff0ul, true)->Outcome(), InputGrabStatus::kBadWindow);

  // The keyboard is held elsewhere: the pointer is given back as well.
  ASSERT_EQ(XGrabKeyboard(other.display(), window, False, GrabModeAsync, GrabModeAsync,
                          CurrentTime),
            GrabSuccess);
  XSync(other.display(), False);
  {
    const auto grab = GrabX11Input(window, true);
    EXPECT_EQ(grab->Outcome(), InputGrabStatus::kAlreadyGrabbed);
    EXPECT_FALSE(grab->Held());
    EXPECT_EQ(OtherClientGrab(other, window), GrabSuccess);
    // With false the keyboard is not asked for, so the other client's hold on it does not matter.
    EXPECT_TRUE(GrabX11Input(window, false)->Held());
  }
  XUngrabKeyboard(other.display(), CurrentTime);
  XSync(other.display(), False);
}

}  // namespace
}  // namespace ravelo::platform
