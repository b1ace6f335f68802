#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>

#include "capture/Scrollcapture.h"
#include "tests/capture/headless/FakeDesktop.h"

namespace ravelo {
namespace {

using platform::InputRoute;
using platform::SyntheticKey;

// A program's window whose view scrolls through a document as a text viewer does: Page Down by
// the rows that scroll, Ctrl+Home to the top, Up by a row, a wheel notch by kNotchRows rows.
// Every row of the document differs from every other. The view may keep rows that do not
// scroll above and below the document (a title, a status line) and a scroll bar at its right,
// whose thumb follows the position. An edit field above the view has the focus until the view
// is clicked; keys the user presses reach whichever of the two has it.
// The rows above and below the document that stand still, and the scroll bar's width.
struct Still {
  int above = 0, below = 0, bar = 0;
  int line = 1;  // the rows an Up or Down key scrolls
};

class ScrollingWindow {
 public:
  static constexpr int kNotchRows = 30;

  ScrollingWindow(test::FakePlatform& fake, int documentRows, int start, Still still = {})
      : fake_(fake), document_(200, documentRows, QImage::Format_RGB32), still_(still), position_(start) {
    for (int y = 0; y < documentRows; ++y)
      for (int x = 0; x < document_.width(); ++x)
        document_.setPixel(x, y, qRgb((y * 37 + x) % 256, (y * 91) % 256, (y / 256) * 40));
    frame_ = fake.AddWindow(QRect(90, 70, 220, 190)).id;
    edit_ = fake.AddWindow(QRect(100, 75, 200, 20), frame_).id;
    view_ = fake.AddWindow(kView, frame_).id;
    fake.pointer = kView.center();
    fake.focus = edit_;
    fake.onInput = [this](const test::FakeInputEvent& event) { Apply(event); };
    Show();
  }

  static constexpr QRect kView{100, 100, 200, 150};
  platform::WindowId Frame() const { return frame_; }
  platform::WindowId View() const { return view_; }
  int Position() const { return position_; }
  int Rows() const { return kView.height() - still_.above - still_.below; }
  int Last() const { return document_.height() - Rows(); }
  // What the view shows at a position.
  QImage At(int position) const {
    QImage view(kView.size(), QImage::Format_RGB32);
    view.fill(qRgb(20, 40, 60));
    QPainter painter(&view);
    painter.drawImage(0, still_.above, document_.copy(0, position, kView.width(), Rows()));
    painter.fillRect(0, kView.height() - still_.below, kView.width(), still_.below, qRgb(200, 180, 160));
    if (still_.bar > 0) {
      const QRect track(kView.width() - still_.bar, still_.above, still_.bar, Rows());
      painter.fillRect(track, qRgb(230, 230, 230));
      const int thumb = std::max(8, track.height() * Rows() / document_.height());
      const int top = track.top() + (track.height() - thumb) * position / std::max(1, Last());
      painter.fillRect(track.left(), top, still_.bar, thumb, qRgb(90, 90, 90));
    }
    return view;
  }

 private:
  void Apply(const test::FakeInputEvent& event) {
    const bool reaches = event.route == InputRoute::kWindowEvents ? event.target == view_ : fake_.focus == view_;
    if (!reaches || event.click) return;
    using Keys = std::vector<SyntheticKey>;
    if (event.keys == Keys{SyntheticKey::kControl, SyntheticKey::kHome})
      position_ = 0;
    else if (event.keys == Keys{SyntheticKey::kPageDown})
      position_ += Rows();
    else if (event.keys == Keys{SyntheticKey::kUp})
      position_ -= still_.line;
    else if (event.keys == Keys{SyntheticKey::kDown})
      position_ += still_.line;
    else if (event.keys.empty())
      position_ += event.notches * kNotchRows;
    position_ = std::clamp(position_, 0, Last());
    Show();
  }
  void Show() { fake_.Find(view_)->picture = At(position_); }

  test::FakePlatform& fake_;
  QImage document_;
  Still still_;
  int position_;
  platform::WindowId frame_ = 0, edit_ = 0, view_ = 0;
};

using Scrolling = test::FakeDesktopTest;

TEST_F(Scrolling, UntilTheEndTakesEveryPageOnceAndPutsTheViewBackWhereItWas) {
  // The start lies between two pages and between two wheel notches.
  ScrollingWindow window(*fake_, 1000, 237);
  QPoint topLeft;
  const auto [pages, note] = TakeScrollPages(0, 0, false, topLeft, 0);
  EXPECT_EQ(note, "");
  EXPECT_EQ(topLeft, ScrollingWindow::kView.topLeft());
  const int positions[] = {0, 150, 300, 450, 600, 750, 850};
  ASSERT_EQ(pages.size(), std::size(positions));
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(test::BitmapMismatch(*pages[i], window.At(positions[i])), "") << "page " << i;
  EXPECT_EQ(window.Position(), 237) << "the view is back at its start";
  EXPECT_EQ(fake_->activated, std::vector<platform::WindowId>{window.Frame()});
  ASSERT_FALSE(fake_->inputs.empty());
  EXPECT_EQ(fake_->inputs[0].click, ScrollingWindow::kView.center()) << "the view clicked where the user clicked";
  EXPECT_EQ(fake_->inputs[0].target, window.View());
  for (std::size_t i = 1; i < fake_->inputs.size(); ++i) {
    EXPECT_EQ(fake_->inputs[i].route, InputRoute::kUserInput);
    EXPECT_EQ(fake_->inputs[i].target, window.Frame());
    EXPECT_FALSE(fake_->inputs[i].click);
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
  const auto pages = TakeScrollPages(0, 9, true, topLeft, 0).pages;
  const int positions[] = {0, 150, 300, 450, 600, 750, 850, 850, 850};
  ASSERT_EQ(pages.size(), std::size(positions));
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(test::BitmapMismatch(*pages[i], window.At(positions[i])), "") << "page " << i;
  EXPECT_EQ(window.Position(), 0);
  for (const auto& input : fake_->inputs) {
    EXPECT_EQ(input.route, InputRoute::kWindowEvents);
    EXPECT_EQ(input.target, window.View()) << "sent to the control itself";
    EXPECT_FALSE(input.click) << "no click on this route";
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

TEST_F(Scrolling, TheViewIsPutBackFromAnyStartPastRowsThatDoNotScroll) {
  // 100 rows scroll between a title of 30 rows and a status line of 20, beside a scroll bar.
  const Still still{30, 20, 12};
  for (const int start : {1, 99, 237, 599, 600}) {
    SCOPED_TRACE("start " + std::to_string(start));
    ScrollingWindow window(*fake_, 700, start, still);
    QPoint topLeft;
    const auto pages = TakeScrollPages(start % 2, 0, false, topLeft, 0).pages;
    ASSERT_EQ(pages.size(), 7u);
    EXPECT_EQ(test::BitmapMismatch(*pages.back(), window.At(600)), "");
    EXPECT_EQ(window.Position(), start) << "put back where it was";
  }

  // Lines of 7 rows: from 260 (two notches) down to 232 past the start, then one line down to
  // the nearest view the keys reach.
  ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12, 7});
  QPoint topLeft;
  TakeScrollPages(0, 0, false, topLeft, 0);
  EXPECT_EQ(window.Position(), 239);
}

// A program that takes every key as text, as a shell does: it is written at the caret, on the
// command line, and nothing scrolls; or one whose page key flips between two views.
class TypingWindow {
 public:
  TypingWindow(test::FakePlatform& fake, bool alternates) : fake_(fake), alternates_(alternates) {
    screen_ = QImage(kView.size(), QImage::Format_RGB32);
    for (int y = 0; y < screen_.height(); ++y)
      for (int x = 0; x < screen_.width(); ++x) screen_.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, y % 256, 90));
    view_ = fake.AddWindow(kView).id;
    fake.pointer = kView.center();
    fake.onInput = [this](const test::FakeInputEvent& event) { Apply(event); };
    Show();
  }
  static constexpr QRect kView{100, 100, 300, 240};
  int pageKeys = 0;

 private:
  void Apply(const test::FakeInputEvent& event) {
    if (event.click || event.keys.empty()) return;
    if (event.keys == std::vector{SyntheticKey::kPageDown}) ++pageKeys;
    if (alternates_) {
      flipped_ = pageKeys % 2 == 1;
    } else {
      QPainter painter(&screen_);
      painter.fillRect(10 + 8 * typed_++, 220, 7, 12, Qt::white);
    }
    Show();
  }
  void Show() { fake_.Find(view_)->picture = flipped_ ? screen_.mirrored(true, false) : screen_; }

  test::FakePlatform& fake_;
  bool alternates_;
  QImage screen_;
  bool flipped_ = false;
  int typed_ = 0;
  platform::WindowId view_ = 0;
};

TEST_F(Scrolling, AControlThatDoesNotScrollWithTheKeysGetsOnePageKeyAndGivesOnePage) {
  struct Case {
    bool alternates;
    int pages;  // asked for
    int pageKeys, taken;
  } const cases[] = {{false, 0, 1, 1}, {false, 5, 1, 1}, {true, 0, 2, 2}, {true, 9, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alternates ? "alternates" : "types") + " pages " + std::to_string(c.pages));
    TypingWindow window(*fake_, c.alternates);
    fake_->inputs.clear();
    QPoint topLeft;
    const auto [pages, note] = TakeScrollPages(0, c.pages, false, topLeft, 0);
    EXPECT_EQ(window.pageKeys, c.pageKeys);
    EXPECT_EQ(pages.size(), static_cast<std::size_t>(c.taken));
    EXPECT_NE(note.find("non scorre"), std::string::npos) << note;
    EXPECT_NE(note.find("pagina " + std::to_string(c.taken)), std::string::npos) << note;
    if (!c.alternates) {
      EXPECT_EQ(fake_->inputs.size(), 3u) << "a click, Ctrl+Home and one Page Down: nothing typed back";
    }
  }
}

TEST(ScrollViews, APageKeyIsJudgedByWhatItBroughtIntoView) {
  // A view of distinct rows; `shift` rows further down a document, `band` rows written over
  // from row 200, a caret of 2 x 14 pixels.
  const auto view = [](int shift, int band = 0, bool caret = false) {
    auto bitmap = std::make_unique<TRawBMP>();
    QImage image(300, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((y + shift) % 256, (y + shift) / 256, x % 200));
    QPainter painter(&image);
    painter.fillRect(10, 200, 120, band, Qt::white);
    if (caret) painter.fillRect(150, 100, 2, 14, Qt::black);
    bitmap->CopyFromImage(image);
    return bitmap;
  };
  std::vector<std::unique_ptr<TRawBMP>> taken;
  taken.push_back(view(0));
  taken.push_back(view(240));
  struct Case {
    std::unique_ptr<TRawBMP> next;
    PageKeyOutcome outcome;
  } cases[] = {
      {view(240, 0, true), PageKeyOutcome::kNothingMoved},
      {view(480), PageKeyOutcome::kScrolled},
      {view(250), PageKeyOutcome::kScrolled},  // the last few rows of the document
      {view(240, 14), PageKeyOutcome::kChangedInPlace},
      {view(240, 28), PageKeyOutcome::kChangedInPlace},  // a line typed that wrapped
      {view(0), PageKeyOutcome::kCameBack},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(JudgePageKey(taken, *cases[i].next), cases[i].outcome) << "case " << i;

  // The start view lies 70 rows into the second page, whose rows 0-19 stand still.
  const auto titled = [&](int shift) {
    auto bitmap = view(shift);
    for (int y = 0; y < 20; ++y) std::fill_n(bitmap->Bits() + y * bitmap->RowInc(), 3 * bitmap->Width(), 0x40);
    return bitmap;
  };
  const TViewRows first(*titled(0)), second(*titled(220)), start(*titled(290));
  const std::vector<TViewRows> pages{first, second};
  const auto fixed = FixedRows(pages);
  ASSERT_EQ(std::count(fixed.begin(), fixed.end(), true), 20);
  EXPECT_EQ(OffsetInPage(first, start, fixed), std::nullopt);
  EXPECT_EQ(OffsetInPage(second, start, fixed), 70);
  EXPECT_EQ(OffsetInPage(start, second, fixed), -70);
}

}  // namespace
}  // namespace ravelo
