#include <gtest/gtest.h>

#include <algorithm>

#include "capture/Scrollcapture.h"
#include "tests/capture/headless/FakeDesktop.h"

namespace ravelo {
namespace {

using platform::InputRoute;
using platform::SyntheticKey;

// A program's window whose view scrolls through a document as a text viewer does: Page Down by
// a page, Ctrl+Home to the top, Up by a row, a wheel notch by kNotchRows rows. Every row of the
// document differs from every other.
class ScrollingWindow {
 public:
  static constexpr int kNotchRows = 30;

  ScrollingWindow(test::FakePlatform& fake, int documentRows, int start)
      : fake_(fake), document_(200, documentRows, QImage::Format_RGB32), position_(start) {
    for (int y = 0; y < documentRows; ++y)
      for (int x = 0; x < document_.width(); ++x)
        document_.setPixel(x, y, qRgb((y * 37 + x) % 256, (y * 91) % 256, (y / 256) * 40));
    frame_ = fake.AddWindow(QRect(90, 70, 220, 190)).id;
    view_ = fake.AddWindow(kView, frame_).id;
    fake.pointer = kView.center();
    fake.onInput = [this](const test::FakeInputEvent& event) { Apply(event); };
    Show();
  }

  static constexpr QRect kView{100, 100, 200, 150};
  platform::WindowId Frame() const { return frame_; }
  platform::WindowId View() const { return view_; }
  int Position() const { return position_; }
  int Last() const { return document_.height() - kView.height(); }
  // What the view shows at a position.
  QImage At(int position) const { return document_.copy(0, position, kView.width(), kView.height()); }

 private:
  void Apply(const test::FakeInputEvent& event) {
    using Keys = std::vector<SyntheticKey>;
    if (event.keys == Keys{SyntheticKey::kControl, SyntheticKey::kHome})
      position_ = 0;
    else if (event.keys == Keys{SyntheticKey::kPageDown})
      position_ += kView.height();
    else if (event.keys == Keys{SyntheticKey::kUp})
      position_ -= 1;
    else if (event.keys.empty())
      position_ += event.notches * kNotchRows;
    position_ = std::clamp(position_, 0, Last());
    Show();
  }
  void Show() { fake_.Find(view_)->picture = At(position_); }

  test::FakePlatform& fake_;
  QImage document_;
  int position_;
  platform::WindowId frame_ = 0, view_ = 0;
};

using Scrolling = test::FakeDesktopTest;

TEST_F(Scrolling, UntilTheEndTakesEveryPageOnceAndPutsTheViewBackWhereItWas) {
  // The start lies between two pages and between two wheel notches.
  ScrollingWindow window(*fake_, 1000, 237);
  QPoint topLeft;
  const auto pages = TakeScrollPages(0, 0, false, topLeft, 0);
  EXPECT_EQ(topLeft, ScrollingWindow::kView.topLeft());
  const int positions[] = {0, 150, 300, 450, 600, 750, 850};
  ASSERT_EQ(pages.size(), std::size(positions));
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(test::BitmapMismatch(*pages[i], window.At(positions[i])), "") << "page " << i;
  EXPECT_EQ(window.Position(), 237) << "the view is back at its start";
  EXPECT_EQ(fake_->activated, std::vector<platform::WindowId>{window.Frame()}) << "activated, never clicked";
  for (const auto& input : fake_->inputs) {
    EXPECT_EQ(input.route, InputRoute::kUserInput);
    EXPECT_EQ(input.target, window.Frame());
  }
  EXPECT_TRUE(std::any_of(fake_->inputs.begin(), fake_->inputs.end(), [](const auto& e) { return e.keys.empty(); }))
      << "the wheel brought the view between two pages";

  const auto stitched = StitchScrollPages(pages, 2, 0x0000FF);
  ASSERT_TRUE(stitched);
  EXPECT_EQ(stitched->Width(), 204);
  EXPECT_EQ(stitched->Height(), 7 * 154);
}

TEST_F(Scrolling, AFixedCountThroughWindowEventsRepeatsTheLastViewPastTheEnd) {
  ScrollingWindow window(*fake_, 1000, 0);
  QPoint topLeft;
  const auto pages = TakeScrollPages(0, 9, true, topLeft, 0);
  const int positions[] = {0, 150, 300, 450, 600, 750, 850, 850, 850};
  ASSERT_EQ(pages.size(), std::size(positions));
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(test::BitmapMismatch(*pages[i], window.At(positions[i])), "") << "page " << i;
  EXPECT_EQ(window.Position(), 0);
  for (const auto& input : fake_->inputs) {
    EXPECT_EQ(input.route, InputRoute::kWindowEvents);
    EXPECT_EQ(input.target, window.View()) << "sent to the control itself";
  }
}

TEST_F(Scrolling, TheBareDesktopAndALostFocusStopTheCaptureWithTheirReason) {
  const auto reason = [](const std::function<void()>& capture) -> std::string {
    try {
      capture();
    } catch (const EScrollCapture& e) {
      return e.what();
    }
    return "no error";
  };
  QPoint topLeft;
  fake_->pointer = QPoint(900, 900);
  EXPECT_NE(reason([&] { TakeScrollPages(0, 0, false, topLeft, 0); }).find("finestra da scorrere"), std::string::npos);
  EXPECT_TRUE(fake_->inputs.empty());

  ScrollingWindow window(*fake_, 1000, 0);
  const auto other = fake_->AddWindow(QRect(600, 600, 50, 50)).id;
  int pagesDown = 0;
  fake_->onInput = [&, apply = fake_->onInput](const test::FakeInputEvent& event) {
    apply(event);
    if (event.keys == std::vector{SyntheticKey::kPageDown} && ++pagesDown == 2) fake_->focus = other;
  };
  EXPECT_NE(reason([&] { TakeScrollPages(1, 0, false, topLeft, 0); }).find("perso il fuoco"), std::string::npos);
  EXPECT_EQ(pagesDown, 2) << "no key once the focus has gone";
}

}  // namespace
}  // namespace ravelo
