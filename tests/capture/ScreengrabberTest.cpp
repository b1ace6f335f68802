/*
 * Runs the grabber's interactive captures on an X11 display, with faked mouse and key input in
 * place of a user. A capture returns only after the pick form has its answer, so each test first
 * registers, through WhenPickReady, the input to send once the form is up, and then calls the
 * capture. Where the screen is covered with a pattern, the captured pixels can be checked against
 * the place they should come from. A pick that selects nothing gives a null bitmap.
 */
#include "capture/Screengrabber.h"

#include <gtest/gtest.h>

#include "capture/Multimonitor.h"
#include "capture/Pickform.h"
#include "capture/Screenpixels.h"
#include "capture/Scrollcapture.h"
#include "tests/capture/CaptureTestSupport.h"

#include <X11/keysym.h>

namespace ravelo {
namespace {

using test::QuietGrabber;

TEST(TScreenGrabber, SelectionIsTheDraggedRectangleEitherWay) {
  X11_TEST_SETUP();
  test::CoverScreenWithPattern(x);
  InitMonitors();
  QuietGrabber grabber;
  test::FakeInput input(x.display());
  struct Case {
    QPoint from, to;
  };
  // Dragged down right, up left and down left, all three span x 100 to 260 and y 80 to 170, hence
  // the same 160 by 90 rectangle.
  for (const auto& c : {Case{{100, 80}, {260, 170}}, Case{{260, 170}, {100, 80}},
                        Case{{260, 80}, {100, 170}}}) {
    test::WhenPickReady([&](TPickForm&) { input.Drag(c.from, c.to); });
    QPoint topLeft;
    const auto bitmap = grabber.CaptureSelection(topLeft);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(topLeft, QPoint(100, 80));
    EXPECT_EQ(test::PatternMismatch(*bitmap, QRect(100, 80, 160, 90)), "");
  }
}

TEST(TScreenGrabber, SelectionGivesNothingForAClickOrEscape) {
  X11_TEST_SETUP();
  test::CoverScreenWithPattern(x);
  InitMonitors();
  QuietGrabber grabber;
  test::FakeInput input(x.display());
  // A position no capture returns here, so the check below shows that a pick without a result
  // leaves it untouched.
  QPoint topLeft(-1, -1);
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(50, 50)); });
  EXPECT_FALSE(grabber.CaptureSelection(topLeft));
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  EXPECT_FALSE(grabber.CaptureSelection(topLeft));
  EXPECT_EQ(topLeft, QPoint(-1, -1));
  // A right-button release keeps the form open; the left-button drag after it selects. The
  // form takes the events in the order sent: had the release closed it, the drag would select
  // nothing.
  test::WhenPickReady([&](TPickForm&) {
    input.Click(QPoint(40, 40), 3);
    input.Drag(QPoint(20, 30), QPoint(60, 50));
  });
  const auto bitmap = grabber.CaptureSelection(topLeft);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(test::PatternMismatch(*bitmap, QRect(20, 30, 40, 20)), "");
}

TEST(TScreenGrabber, ObjectIsTheInnermostWindowUnderTheClick) {
  X11_TEST_SETUP();
  test::CoverScreenWithPattern(x);
  InitMonitors();
  const Window parent = x.CreateWindow(QRect(100, 100, 400, 300));
  // X places a window by the outer corner of its border: 100 + 50 and 100 + 40 give (150, 140),
  // and the inside begins two pixels further on. The border adds 2 on each side, which makes 124
  // by 84.
  x.CreateWindow(QRect(50, 40, 120, 80), parent, true, 2);
  QuietGrabber grabber;
  test::FakeInput input(x.display());
  QPoint topLeft;
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(200, 190)); });
  auto bitmap = grabber.CaptureObject(topLeft);
  ASSERT_TRUE(bitmap);
  // The child with its two-pixel border, which shows white.
  EXPECT_EQ(topLeft, QPoint(150, 140));
  ASSERT_EQ(bitmap->Width(), 124);
  ASSERT_EQ(bitmap->Height(), 84);
  // The border is cut off first, as it does not show the pattern.
  EXPECT_EQ(test::PatternMismatch(*CutBitmap(*bitmap, QRect(2, 2, 120, 80)),
                                  QRect(152, 142, 120, 80)),
            "");
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  EXPECT_FALSE(grabber.CaptureObject(topLeft));
}

TEST(TScreenGrabber, ScrollCaptureOfTheBareDesktopSaysThereIsNoWindow) {
  X11_TEST_SETUP();
  InitMonitors();
  QuietGrabber grabber;
  test::FakeInput input(x.display());
  QPoint topLeft;
  test::WhenPickReady([&](TPickForm&) { input.Click(QPoint(300, 300)); });
  try {
    grabber.CaptureScrollWindow(topLeft, 0, 0, false);
    ADD_FAILURE() << "no error";
  } catch (const EScrollCapture& e) {
    // Looks for only a part of the Italian message, so the wording around that phrase is free to
    // change.
    EXPECT_NE(std::string(e.what()).find("finestra da scorrere"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ravelo
