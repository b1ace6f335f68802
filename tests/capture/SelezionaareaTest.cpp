/*
 * Opens the area form on the right-hand one of two monitors and ends it with simulated mouse and
 * key input. A callback is armed through WhenPickReady before the form opens, because the call
 * that opens it returns only once the input has ended it. Expected points go through OnRight, so a
 * result that lost the monitor's offset would not match.
 */
#include "capture/Selezionaarea.h"

#include <gtest/gtest.h>

#include "tests/capture/CaptureTestSupport.h"

#include <X11/keysym.h>

namespace ravelo {
namespace {

// The right half of the screen as the second monitor.
class SelezionaAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    x_ = std::make_unique<test::TestConnection>();
    test::CoverScreenWithPattern(*x_);
    two_ = std::make_unique<test::TwoMonitors>(x_->display(), x_->ScreenRect());
    InitMonitors();
    ASSERT_EQ(MonitorCount(), 2);
    // Index 1 may be the primary monitor; the other one is then used.
    right_ = *MonitorByIndex(1);
    if (right_.Primary) right_ = *MonitorByIndex(0);
  }
  void TearDown() override {
    // The split needs the display of x_, so it goes first; x_ is null when SetUp stopped early.
    two_.reset();
    if (x_) InitMonitors();
  }
  // A point on the right monitor, given relative to it.
  QPoint OnRight(int x, int y) const { return right_.Monitor.topLeft() + QPoint(x, y); }

  std::unique_ptr<test::TestConnection> x_;
  std::unique_ptr<test::TwoMonitors> two_;
  TMonitorInfo right_;
};

TEST_F(SelezionaAreaTest, SelectCutsTheDraggedPartOfTheChosenMonitor) {
  test::FakeInput input(x_->display());
  // Dragged from bottom right to top left: the corners (90, 70) and (10, 20) must still give 80 x
  // 50 at (10, 20).
  test::WhenPickReady([&](TPickForm&) { input.Drag(OnRight(90, 70), OnRight(10, 20)); });
  auto selection = TFormSelezionaArea().SelectArea(right_);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->TopLeft, OnRight(10, 20));
  EXPECT_EQ(test::PatternMismatch(*selection->Bitmap, QRect(OnRight(10, 20), QSize(80, 50))), "");

  // A click spans no area, so it selects nothing, just as Escape does.
  test::WhenPickReady([&](TPickForm&) { input.Click(OnRight(30, 30)); });
  EXPECT_FALSE(TFormSelezionaArea().SelectArea(right_));
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  EXPECT_FALSE(TFormSelezionaArea().SelectArea(right_));
}

TEST_F(SelezionaAreaTest, DefineGivesTheRectangleInScreenCoordinates) {
  test::FakeInput input(x_->display());
  test::WhenPickReady([&](TPickForm&) { input.Drag(OnRight(200, 150), OnRight(50, 40)); });
  EXPECT_EQ(TFormSelezionaArea().DefineArea(right_), QRect(OnRight(50, 40), QSize(150, 110)));
  // A click defines an empty area; Escape none.
  test::WhenPickReady([&](TPickForm&) { input.Click(OnRight(5, 6)); });
  EXPECT_EQ(TFormSelezionaArea().DefineArea(right_), QRect(OnRight(5, 6), QSize(0, 0)));
  test::WhenPickReady([&](TPickForm&) { input.Key(XK_Escape); });
  EXPECT_FALSE(TFormSelezionaArea().DefineArea(right_));
}

TEST_F(SelezionaAreaTest, ShowFramesTheAreaUntilTheLeftButtonIsReleased) {
  test::FakeInput input(x_->display());
  const QRect area(OnRight(20, 30), QSize(100, 60));
  bool framed = false;
  test::WhenPickReady([&](TPickForm& form) {
    // The band counts from the monitor's corner: 20 + 100 = 120 and 30 + 60 = 90.
    auto& band = static_cast<TFormSelezionaArea&>(form).Band();
    framed = band.Start() == QPoint(20, 30) && band.Moving() == QPoint(120, 90) &&
             form.geometry() == right_.Monitor;
    // Dragging does not move the frame; the release ends the form.
    input.Drag(OnRight(300, 300), OnRight(310, 320));
  });
  TFormSelezionaArea form;
  form.ShowArea(right_, area);
  EXPECT_TRUE(framed);
  EXPECT_EQ(form.ModalResult(), TPickForm::kResultOk);
  EXPECT_EQ(form.Band().Moving(), QPoint(120, 90));
}

}  // namespace
}  // namespace ravelo
