#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "capture/Scrollcapture.h"
#include "tests/capture/headless/FakeDesktop.h"

namespace ravelo {
namespace {

using platform::SyntheticKey;

// The rows above and below the document that stand still, the scroll bar's width, the rows an
// Up or Down key scrolls, and whether the wheel moves the view at all.
struct Still {
  int above = 0, below = 0, bar = 0;
  int line = 1;
  bool wheel = true;
  bool spinner = false;  // a square in the rows above the document turns with every input
  bool prompt = false;   // the rows below the document show another colour until the first key
                         // and a third at the end, as a pager's prompt does
  int pane = 0;          // columns of a side pane beside the document that do not scroll
  bool paneRight = false;
};

// A program on a loaded machine: its view shows for `ms` what it showed before the move down (a
// wheel turn down or Page Down) number `move`, counted from 1, or with `up` the move up of that
// number (with `oneNotch`, that move's first notch alone, as a program drawing a turn notch by
// notch shows it); for `every` ms what it showed before any other move.
struct Slow {
  int move = 0, ms = 0;
  bool up = false;
  int every = 0;
  bool oneNotch = false;
};

// A program's window whose view scrolls through a document as a text viewer does: a wheel notch
// by kNotchRows rows; with the focus, Home to the top, Page Up and Page Down by the rows that
// scroll, Up and Down by a line. Every row of the document differs from every other. The view
// may keep rows that do not scroll above and below the document (a title, a status line) and a
// scroll bar at its right, whose thumb follows the position. An edit field above the view has
// the focus unless the user left it in the view; keys reach whichever of the two has it; the
// view with the focus shows a ring in its top row. A side pane may stand beside the document,
// left or right, from the rows above it to those below it.
class ScrollingWindow {
 public:
  static constexpr int kNotchRows = 30;
  static constexpr QRect kView{100, 100, 200, 150};

  ScrollingWindow(test::FakePlatform& fake, int documentRows, int start, Still still = {}, bool viewFocused = false)
      : fake_(fake), document_(kView.width(), documentRows, QImage::Format_RGB32), still_(still), position_(start) {
    for (int y = 0; y < documentRows; ++y)
      for (int x = 0; x < document_.width(); ++x)
        document_.setPixel(x, y, qRgb((y * 37 + x) % 256, (y * 91) % 256, (y / 256) * 40));
    frame_ = fake.AddWindow(QRect(90, 70, 220, 190)).id;
    edit_ = fake.AddWindow(QRect(100, 75, 200, 20), frame_).id;
    view_ = fake.AddWindow(kView, frame_).id;
    fake.pointer = kView.center();
    fake.focus = viewFocused ? view_ : edit_;
    fake.onInput = [this](const test::FakeInputEvent& event) { Apply(event); };
    fake.onScreenGrab = [this] { Show(); };
    Show();
  }
  ~ScrollingWindow() { fake_.onScreenGrab = nullptr; }
  ScrollingWindow(const ScrollingWindow&) = delete;
  ScrollingWindow& operator=(const ScrollingWindow&) = delete;
  void SlowDown(Slow slow) { slow_ = slow; }
  // A few rows above the document show the window inactive until the program's first input, as
  // a loaded program draws its activation a while after the window was activated.
  void DrawActivationAtFirstInput() { activationLate_ = true; }
  // Moves the view as its scroll bar does, by no input.
  void ScrollTo(int position) {
    position_ = std::clamp(position, 0, Last());
    Show();
  }
  // Where the document scrolls on the screen, the scroll bar and the side pane left out.
  QRect DocumentRect() const {
    return QRect(kView.left() + DocumentLeft(), kView.top() + still_.above, DocumentWidth() - still_.bar, Rows());
  }

  platform::WindowId Frame() const { return frame_; }
  platform::WindowId View() const { return view_; }
  int Position() const { return position_; }
  // The turns down against the end of the document since the view last came down to it, up to
  // the first turn up from there.
  int TurnsAtTheEnd() const { return turnsAtTheEnd_; }
  int Rows() const { return kView.height() - still_.above - still_.below; }
  int Last() const { return document_.height() - Rows(); }
  // The columns the document takes, its scroll bar at their right.
  int DocumentLeft() const { return still_.paneRight ? 0 : still_.pane; }
  int DocumentWidth() const { return kView.width() - still_.pane; }
  int PaneLeft() const { return still_.paneRight ? DocumentWidth() : 0; }
  int BarLeft() const { return DocumentLeft() + DocumentWidth() - still_.bar; }
  // What the view shows at a position.
  QImage At(int position) const {
    QImage view(kView.size(), QImage::Format_RGB32);
    view.fill(qRgb(20, 40, 60));
    QPainter painter(&view);
    painter.drawImage(DocumentLeft(), still_.above, document_.copy(0, position, DocumentWidth(), Rows()));
    for (int y = 0; y < Rows(); ++y)
      for (int x = 0; x < still_.pane; ++x) view.setPixel(PaneLeft() + x, still_.above + y, qRgb((x * 13 + y * 7) % 256, y * 29 % 256, 200));
    QRgb below = qRgb(200, 180, 160);
    if (still_.prompt && keys_ == 0) below = qRgb(90, 20, 160);
    else if (still_.prompt && position == Last()) below = qRgb(20, 160, 90);
    painter.fillRect(0, kView.height() - still_.below, kView.width(), still_.below, below);
    if (fake_.focus == view_) painter.fillRect(0, 0, kView.width(), 1, Qt::black);
    if (activationLate_ && turns_ == 0) painter.fillRect(0, 2, kView.width(), 4, qRgb(140, 140, 140));
    if (still_.spinner) painter.fillRect(4, 4, 10, 10, QColor::fromHsv(turns_ * 40 % 360, 255, 255));
    if (still_.bar > 0) {
      const QRect track(BarLeft(), still_.above, still_.bar, Rows());
      painter.fillRect(track, qRgb(230, 230, 230));
      const int thumb = std::max(8, track.height() * Rows() / document_.height());
      const int top = track.top() + (track.height() - thumb) * position / std::max(1, Last());
      painter.fillRect(track.left(), top, still_.bar, thumb, qRgb(90, 90, 90));
    }
    return view;
  }
  // The whole document between the rows above and below it, the side pane once beside its first
  // page and black below that, the scroll bar's columns masked (WithoutBar): what the stitched
  // picture shows.
  QImage Whole() const {
    QImage whole(kView.width(), still_.above + document_.height() + still_.below, QImage::Format_RGB32);
    whole.fill(Qt::black);
    QPainter painter(&whole);
    const QImage top = At(0);
    painter.drawImage(0, 0, top.copy(0, 0, whole.width(), still_.above));
    painter.drawImage(DocumentLeft(), still_.above, document_.copy(0, 0, DocumentWidth(), document_.height()));
    painter.drawImage(PaneLeft(), still_.above, top.copy(PaneLeft(), still_.above, still_.pane, Rows()));
    painter.drawImage(0, whole.height() - still_.below, top.copy(0, top.height() - still_.below, whole.width(), still_.below));
    painter.end();
    return WithoutBar(whole);
  }
  // The picture with the scroll bar's columns painted over, from top to bottom.
  QImage WithoutBar(QImage picture) const {
    QPainter(&picture).fillRect(BarLeft(), 0, still_.bar, picture.height(), Qt::magenta);
    return picture;
  }

 private:
  void Apply(const test::FakeInputEvent& event) {
    ++turns_;
    const bool down = event.notches > 0 || (event.key == SyntheticKey::kPageDown && fake_.focus == view_);
    const bool up = event.notches < 0 || (event.key == SyntheticKey::kPageUp && fake_.focus == view_);
    const bool counted = slow_.up ? up && ++movesUp_ == slow_.move : down && ++movesDown_ == slow_.move;
    if (counted || slow_.every > 0) {
      lateMs_ = counted ? slow_.ms : slow_.every;
      const int firstNotch = counted && slow_.oneNotch ? (event.notches > 0 ? 1 : -1) * kNotchRows : 0;
      drawnBefore_ = At(std::clamp(position_ + firstNotch, 0, Last()));
      late_.start();
    }
    if (event.notches != 0) {
      if (position_ == Last()) {
        atTheEnd_ = atTheEnd_ && event.notches > 0;
        turnsAtTheEnd_ += atTheEnd_;
      } else if (event.notches > 0 && position_ + event.notches * kNotchRows >= Last()) {
        atTheEnd_ = true;
        turnsAtTheEnd_ = 0;
      }
      if (still_.wheel && event.target == view_) position_ += event.notches * kNotchRows;
    } else if (event.key && fake_.focus == view_) {
      ++keys_;
      switch (*event.key) {
        case SyntheticKey::kHome: position_ = 0; break;
        case SyntheticKey::kPageUp: position_ -= Rows(); break;
        case SyntheticKey::kPageDown: position_ += Rows(); break;
        case SyntheticKey::kUp: position_ -= still_.line; break;
        case SyntheticKey::kDown: position_ += still_.line; break;
      }
    }
    position_ = std::clamp(position_, 0, Last());
    Show();
  }
  void Show() {
    fake_.Find(view_)->picture = late_.isValid() && late_.elapsed() < lateMs_ ? drawnBefore_ : At(position_);
  }

  test::FakePlatform& fake_;
  QImage document_;
  Still still_;
  int position_;
  int turns_ = 0, keys_ = 0;
  int turnsAtTheEnd_ = 0;
  bool atTheEnd_ = false;
  bool activationLate_ = false;
  Slow slow_;
  int movesDown_ = 0, movesUp_ = 0, lateMs_ = 0;
  QImage drawnBefore_;
  QElapsedTimer late_;
  platform::WindowId frame_ = 0, edit_ = 0, view_ = 0;
};

// The stitched picture without a frame, as the window shows it without its scroll bar.
QImage Stitched(const TScrollPages& taken, const ScrollingWindow& window) {
  const auto stitched = StitchScrollPages(taken, 0, 0);
  if (!stitched) return {};
  return window.WithoutBar(stitched->MemoryImage().convertToFormat(QImage::Format_RGB32));
}

std::string Reason(const std::function<void()>& capture) {
  try {
    capture();
  } catch (const EScrollCapture& e) {
    return e.what();
  }
  return "no error";
}

using Scrolling = test::FakeDesktopTest;

// The view's scroll bar as the desktop's accessibility interface gives it, a unit being `unit`
// rows: setting its value moves the view and nothing else. A bar with a step of a fraction (GTK's,
// a tenth of a page in pixels) keeps the value set as it is and draws the view at whole rows.
// A program may answer a set before its view gets there: the value then stays for `lateReads`
// reads; from set number `landsNoMoreFrom` on (counted from 1), it never gets there.
struct Bar {
  int unit = 1;
  double step = 1;
  double value = 0;
  int sets = 0;
  std::function<void()> onSet;  // after each value set
  int lateReads = 0;
  int landsNoMoreFrom = 0;
  std::optional<double> pending;
  int readsToGo = 0;
};

class AccessibleView final : public platform::ScrollableView {
 public:
  AccessibleView(ScrollingWindow& window, Bar& bar) : window_(window), bar_(bar) {}
  QRect DocumentRect() override { return window_.DocumentRect(); }
  std::optional<platform::ScrollBarValue> Read() override {
    if (bar_.pending && bar_.readsToGo-- <= 0) Land();
    return platform::ScrollBarValue{bar_.value, 0, Maximum(), bar_.step};
  }
  bool SetValue(double value) override {
    ++bar_.sets;
    const bool never = bar_.landsNoMoreFrom > 0 && bar_.sets >= bar_.landsNoMoreFrom;
    const bool fractions = bar_.step != std::floor(bar_.step);
    const double landing = std::clamp(fractions ? value : std::round(value), 0.0, Maximum());
    bar_.pending = never ? std::nullopt : std::optional(landing);
    bar_.readsToGo = bar_.lateReads;
    if (bar_.lateReads == 0 && bar_.pending) Land();
    if (bar_.onSet) bar_.onSet();
    return true;
  }

 private:
  void Land() {
    bar_.value = *bar_.pending;
    bar_.pending.reset();
    window_.ScrollTo(static_cast<int>(std::floor(bar_.value)) * bar_.unit);
  }
  double Maximum() const { return std::ceil(static_cast<double>(window_.Last()) / bar_.unit); }
  ScrollingWindow& window_;
  Bar& bar_;
};

// The window's program exposes its view at the view's rectangle.
void ExposeView(test::FakePlatform& fake, ScrollingWindow& window, Bar& bar) {
  constexpr std::int64_t kProcess = 4242;
  fake.Find(window.Frame())->process = kProcess;
  bar.value = window.Position() / bar.unit;
  fake.scrollableAt = [&window, &bar](QPoint point, std::int64_t process) -> std::unique_ptr<platform::ScrollableView> {
    if (process != kProcess || !ScrollingWindow::kView.contains(point)) return nullptr;
    return std::make_unique<AccessibleView>(window, bar);
  };
}

TEST_F(Scrolling, AViewTheAccessibilityInterfaceReachesIsMovedByItsScrollBarAloneAndPutBackExactly) {
  // A spinner in the title and a side pane do not count: the view tells where its document is.
  // Its bar counts in pixels or in lines of seven, its step one unit or a fraction of a page; the
  // program sees no input at all.
  struct Case {
    int unit, start, pages;
    bool paneRight;
    double step = 1;
  } const cases[] = {{1, 237, 0, false}, {7, 238, 0, true}, {1, 0, 0, false},      {7, 595, 0, false},
                     {1, 40, 12, true},  {1, 237, 0, false, 31.6}, {1, 0, 0, true, 31.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("unit " + std::to_string(c.unit) + ", start " + std::to_string(c.start) + ", step " +
                 std::to_string(c.step));
    const Still still{30, 20, 12, 7, true, true, false, 60, c.paneRight};
    ScrollingWindow window(*fake_, 700, c.start, still);
    Bar bar{c.unit, c.step};
    ExposeView(*fake_, window, bar);
    const double startValue = bar.value;
    fake_->inputs.clear();
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(1, c.pages, false, topLeft, 0);
    EXPECT_EQ(taken.note, "");
    EXPECT_TRUE(fake_->inputs.empty()) << "no key, no wheel";
    EXPECT_EQ(bar.value, startValue) << "put back exactly";
    EXPECT_EQ(fake_->accessibilityOpen, 0);
    ASSERT_LT(taken.pages.size(), 30u) << "each page moves on by a page";
    if (c.pages > 0) {
      ASSERT_EQ(taken.pages.size(), static_cast<std::size_t>(c.pages));
      EXPECT_EQ(taken.moves.back(), 0) << "the last view repeated";
      continue;
    }
    const QImage stitched = Stitched(taken, window);
    EXPECT_EQ(stitched.size(), window.Whole().size()) << "each row once";
    EXPECT_TRUE(stitched == window.Whole()) << "the title, the pane and the status line once";
  }
}

TEST_F(Scrolling, EscapeWhileAViewIsMovedByItsScrollBarPutsItBack) {
  ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12});
  Bar bar;
  ExposeView(*fake_, window, bar);
  bar.onSet = [&] { fake_->escapePressed = bar.sets >= 4; };
  QPoint topLeft;
  EXPECT_THROW(TakeScrollPages(0, 0, false, topLeft, 0), EScrollCancelled);
  EXPECT_EQ(bar.value, 237);
  EXPECT_EQ(window.Position(), 237);

  // A program that exposes no view there is scrolled by the wheel as before.
  fake_->escapePressed = false;
  fake_->Find(window.Frame())->process = 1;
  const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
  EXPECT_FALSE(fake_->inputs.empty());
  EXPECT_TRUE(Stitched(taken, window) == window.Whole());
}

TEST_F(Scrolling, ABarThatGetsToItsValueLateIsWaitedForAndOneThatStopsGettingThereStopsTheCapture) {
  // However late the bar gets there: each page once from the top, and the view put back. A bar
  // that no longer moves on the way to the top (the second set, after one that measures a unit),
  // or on a page down, ends the capture with its reason, never with a picture that starts or
  // stops short.
  struct Case {
    int lateReads, landsNoMoreFrom;
  } const cases[] = {{1, 0}, {5, 0}, {0, 2}, {0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("reads late " + std::to_string(c.lateReads) + ", lands no more from set " +
                 std::to_string(c.landsNoMoreFrom));
    ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12});
    Bar bar;
    ExposeView(*fake_, window, bar);
    bar.lateReads = c.lateReads;
    bar.landsNoMoreFrom = c.landsNoMoreFrom;
    QPoint topLeft;
    TScrollPages taken;
    const std::string reason = Reason([&] { taken = TakeScrollPages(1, 0, false, topLeft, 0); });
    if (c.landsNoMoreFrom > 0) {
      EXPECT_NE(reason.find("non risponde"), std::string::npos) << reason;
      continue;
    }
    EXPECT_EQ(reason, "no error");
    EXPECT_EQ(taken.note, "");
    EXPECT_TRUE(Stitched(taken, window) == window.Whole()) << "each row once, from the top";
    EXPECT_EQ(window.Position(), 237);
  }
}

TEST_F(Scrolling, AWindowPickedOnItsTitleBarIsTakenAsItStandsWithNothingTurnedOrTyped) {
  // The window manager's frame holds a title of 20 rows above the window's inside.
  ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12});
  const QRect frame = fake_->Find(window.Frame())->rect;
  fake_->Find(window.Frame())->client = frame.adjusted(0, 20, 0, 0);
  fake_->pointer = frame.topLeft() + QPoint(5, 10);
  for (const bool messages : {false, true}) {
    fake_->inputs.clear();
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, messages, topLeft, 0);
    EXPECT_TRUE(fake_->inputs.empty()) << "no wheel over the title, no key";
    ASSERT_EQ(taken.pages.size(), 1u);
    EXPECT_EQ(QSize(taken.pages.front()->Width(), taken.pages.front()->Height()), frame.size());
    EXPECT_NE(taken.note.find("non è scorsa"), std::string::npos) << taken.note;
    EXPECT_EQ(window.Position(), 237);
  }
}

TEST_F(Scrolling, TheWheelTakesEachRowOnceWithoutAKeyAndPutsTheViewBack) {
  // 100 rows scroll between a title of 30 rows and a status line of 20, beside a scroll bar.
  const Still still{30, 20, 12};
  struct Case {
    bool messages;
    int mode, start;
    int rows = 700;  // 715: the last turn down stops short of its notches
  } const cases[] = {{false, 0, 237}, {true, 1, 237}, {true, 0, 0}, {false, 1, 600}, {false, 0, 99}, {true, 0, 237, 715}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.messages ? "messages, start " : "keyboard, start ") + std::to_string(c.start) + ", " +
                 std::to_string(c.rows) + " rows");
    ScrollingWindow window(*fake_, c.rows, c.start, still);
    fake_->inputs.clear();
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(c.mode, 0, c.messages, topLeft, 0);
    EXPECT_EQ(taken.note, "");
    EXPECT_EQ(topLeft, ScrollingWindow::kView.topLeft());
    ASSERT_GE(taken.pages.size(), 7u);
    EXPECT_EQ(test::BitmapMismatch(*taken.pages.front(), window.At(0)), "") << "from the top";
    EXPECT_EQ(test::BitmapMismatch(*taken.pages.back(), window.At(window.Last())), "") << "to the end";
    const QImage stitched = Stitched(taken, window);
    EXPECT_EQ(stitched.size(), window.Whole().size()) << "the title and the status line once, each row once";
    EXPECT_TRUE(stitched == window.Whole());
    EXPECT_LE(std::abs(window.Position() - c.start), ScrollingWindow::kNotchRows / 2) << window.Position();
    EXPECT_EQ(window.TurnsAtTheEnd(), 1) << "the end, once found, is not turned against again";
    for (const auto& input : fake_->inputs) {
      EXPECT_FALSE(input.key) << "no key";
      EXPECT_EQ(input.target, window.View()) << "the control under the pointer";
    }
  }

  // A spinner turning in the title does not keep the way to the top going.
  {
    ScrollingWindow spinning(*fake_, 700, 237, Still{30, 20, 12, 1, true, true});
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(1, 0, true, topLeft, 0);
    ASSERT_GE(taken.pages.size(), 7u);
    const QImage first = taken.pages.front()->MemoryImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(first.copy(0, 30, 188, 100) == spinning.At(0).copy(0, 30, 188, 100)) << "from the top";
  }

  // Each page framed as the pages stack.
  ScrollingWindow window(*fake_, 300, 0, Still{30, 20});
  QPoint topLeft;
  const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
  const auto framed = StitchScrollPages(taken, 2, 0x0000FF);
  ASSERT_TRUE(framed);
  EXPECT_EQ(framed->Width(), 204);
  EXPECT_EQ(framed->Height(), 30 + 300 + 20 + 4 * static_cast<int>(taken.pages.size()));
  const QImage image = framed->MemoryImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(2, 2), window.At(0).pixel(0, 0)) << "the first page inside its frame";
}

// Once a turn has moved the view, the wheel goes on on its scroll bar, the band of columns whose
// thumb moves by a measure of its own: rows that pass under the point picked may bring a field
// there. A point on the bar already, and a view with no bar, keep the point picked.
TEST_F(Scrolling, TheScrollBarIsToldByItsThumbMovingOnItsOwn) {
  const auto view = [](const QImage& image) {
    auto bitmap = std::make_unique<TRawBMP>();
    bitmap->CopyFromImage(image);
    return bitmap;
  };
  struct Case {
    const char* what;
    Still still;
    int x;
    bool lit;  // a field at the point lights up as the rows bring it there
    bool found;
  } const cases[] = {
      {"picked in the document", Still{30, 20, 12}, 50, false, true},
      {"a field lit at the point", Still{30, 20, 12}, 50, true, true},
      {"a side pane right of the bar's document", Still{30, 20, 12, 1, true, false, false, 40, true}, 20, false, true},
      {"picked on the bar", Still{30, 20, 12}, 194, false, false},
      {"no bar", Still{30, 20, 0}, 50, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScrollingWindow window(*fake_, 700, 237, c.still);
    QImage after = window.At(237 - ScrollingWindow::kNotchRows);
    if (c.lit) QPainter(&after).fillRect(c.x - 30, 60, 60, 20, qRgb(250, 250, 120));
    const auto point = ScrollBarPoint(*view(window.At(237)), *view(after), -ScrollingWindow::kNotchRows, c.x);
    ASSERT_EQ(point.has_value(), c.found);
    if (!point) continue;
    EXPECT_GE(point->x(), window.BarLeft());
    EXPECT_LT(point->x(), window.BarLeft() + c.still.bar);
    EXPECT_GE(point->y(), c.still.above);
    EXPECT_LT(point->y(), ScrollingWindow::kView.height() - c.still.below);
  }
}

TEST_F(Scrolling, AProgramLateToAnswerAMoveIsNotTakenForTheTopOrTheEndOfTheDocument) {
  // Later than the wait for a view to change: a move down by the wheel and by the keys, and a
  // turn up that follows one that moved the view by all its notches, far from the top.
  struct Case {
    const char* name;
    bool wheel;
    int start;
    Slow slow;
  } const cases[] = {{"wheel, down", true, 0, Slow{3, 1000}},
                     {"keys, down", false, 0, Slow{3, 1000}},
                     {"wheel, up", true, 237, Slow{3, 800, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollingWindow window(*fake_, 700, c.start, Still{30, 20, 12, 1, c.wheel}, !c.wheel);
    window.SlowDown(c.slow);
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
    EXPECT_EQ(taken.note, "");
    EXPECT_TRUE(Stitched(taken, window) == window.Whole()) << "each row once, from the top to the end";
    EXPECT_LE(std::abs(window.Position() - c.start), ScrollingWindow::kNotchRows / 2) << "left where it was";
  }
}

TEST_F(Scrolling, AProgramThatAnswersEveryMoveLateIsTakenFromItsTopAndPutBack) {
  // Every move late, and a turn up on the way to the top later than the wait for a view to
  // change on a quiet machine, but not many times later than the program's other answers.
  ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12, 1, true}, true);
  window.SlowDown(Slow{3, 800, true, 250});
  QPoint topLeft;
  const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
  EXPECT_EQ(taken.note, "");
  EXPECT_TRUE(Stitched(taken, window) == window.Whole()) << "each row once, from the top to the end";
  EXPECT_LE(std::abs(window.Position() - 237), ScrollingWindow::kNotchRows / 2) << "left where it was";
}

TEST_F(Scrolling, ATurnDrawnNotchByNotchIsWaitedForWholeOnTheWayToTheTopAndBack) {
  // The way up's turn of two notches shows its first notch alone for longer than a view has to
  // hold still; taken as the turn's end, it put the view back a notch and more away.
  for (const int move : {3, 4}) {
    SCOPED_TRACE("move up " + std::to_string(move));
    ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12});
    window.SlowDown(Slow{move, 400, true, 0, true});
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(1, 0, true, topLeft, 0);
    EXPECT_EQ(taken.note, "");
    EXPECT_TRUE(Stitched(taken, window) == window.Whole()) << "each row once, from the top to the end";
    EXPECT_LE(std::abs(window.Position() - 237), ScrollingWindow::kNotchRows / 2) << "left where it was";
  }
}

TEST_F(Scrolling, ASidePaneThatStandsStillIsTakenOnceBesideEachRowOfTheDocument) {
  // 100 rows of 140 columns scroll beside a pane of 60 between a title and a status line, by the
  // wheel or, where the wheel does not move them, by the keys.
  struct Case {
    bool paneRight, wheel, messages;
  } const cases[] = {{false, true, false}, {true, true, true}, {false, false, false}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paneRight ? "pane right" : "pane left") + (c.wheel ? ", wheel" : ", keys"));
    const Still still{30, 20, 12, 7, c.wheel, false, false, 60, c.paneRight};
    ScrollingWindow window(*fake_, 700, 237, still, true);
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(1, 0, c.messages, topLeft, 0);
    EXPECT_EQ(taken.note, "");
    ASSERT_GE(taken.pages.size(), 7u);
    ASSERT_LT(taken.pages.size(), 30u) << "each page moves on by a page, not by a notch";
    const QImage stitched = Stitched(taken, window);
    EXPECT_EQ(stitched.size(), window.Whole().size()) << "each row once";
    EXPECT_TRUE(stitched == window.Whole()) << "the pane once, beside the first page";
    EXPECT_LE(std::abs(window.Position() - 237), c.wheel ? ScrollingWindow::kNotchRows / 2 : still.line / 2)
        << "put back: " << window.Position();
  }
}

TEST_F(Scrolling, AFixedCountRepeatsTheLastViewPastTheEnd) {
  ScrollingWindow window(*fake_, 300, 40);
  QPoint topLeft;
  const TScrollPages taken = TakeScrollPages(0, 9, true, topLeft, 0);
  ASSERT_EQ(taken.pages.size(), 9u);
  // Pages at 0, 120 and 150: the third moved by what was left, the others repeat it.
  for (std::size_t i = 2; i < taken.pages.size(); ++i) {
    EXPECT_EQ(test::BitmapMismatch(*taken.pages[i], window.At(150)), "") << "page " << i;
    EXPECT_EQ(taken.moves[i], i == 2 ? std::optional(30) : std::optional(0)) << "page " << i;
  }
  EXPECT_EQ(window.Position(), 30);

  // A start below the pages taken is gone down to again, by the wheel or by the keys.
  for (const bool wheel : {true, false}) {
    ScrollingWindow below(*fake_, 1000, 600, Still{0, 0, 0, 1, wheel});
    EXPECT_EQ(TakeScrollPages(0, 2, false, topLeft, 0).pages.size(), 2u);
    EXPECT_LE(std::abs(below.Position() - 600), wheel ? ScrollingWindow::kNotchRows / 2 : 0) << below.Position();
  }
}

TEST_F(Scrolling, APictureCutByTheMostPagesItMayHoldSaysSo) {
  // A frame this wide leaves room for three pages in a picture; the document takes seven.
  constexpr int kWideFrame = 4600;
  ASSERT_EQ(MaxScrollPages(ScrollingWindow::kView.size(), kWideFrame), 3);
  for (const int pages : {0, 5}) {
    SCOPED_TRACE(pages == 0 ? "to the end" : "five pages asked for");
    ScrollingWindow window(*fake_, 700, 0);
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, pages, false, topLeft, kWideFrame);
    EXPECT_EQ(taken.pages.size(), 3u);
    EXPECT_EQ(taken.note, "Cattura a scorrimento fermata a 3 pagine, il massimo per una cattura.");
  }
  // As many pages as the picture may hold, asked for, are no cut.
  ScrollingWindow window(*fake_, 700, 0);
  QPoint topLeft;
  EXPECT_EQ(TakeScrollPages(0, 3, false, topLeft, kWideFrame).note, "");
}

TEST_F(Scrolling, AWindowPartlyOffTheScreenIsTakenWhereItShowsWithANote) {
  // The screen ends 60 columns and 30 rows inside the view: its status line and its scroll bar
  // lie off it, and so do the view's last 10 rows. Taken by its bar and by the wheel, the picture
  // holds the columns on the screen, the title once and each row of the document once down to
  // the last the screen shows (the document's last 10 rows never come onto it); nothing black
  // stands for what could not be read.
  const Still still{30, 20, 12};
  for (const bool byValue : {true, false}) {
    SCOPED_TRACE(byValue ? "by the bar's value" : "by the wheel");
    fake_->desktop = QImage(QSize(ScrollingWindow::kView.right() + 1 - 60, ScrollingWindow::kView.bottom() + 1 - 30),
                            QImage::Format_RGB32);
    fake_->desktop.fill(Qt::black);
    ScrollingWindow window(*fake_, 700, 237, still);
    Bar bar;
    if (byValue) ExposeView(*fake_, window, bar);
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, !byValue, topLeft, 0);
    EXPECT_EQ(taken.note, "Parte della finestra è fuori dallo schermo: catturata solo la parte visibile.");
    EXPECT_EQ(topLeft, ScrollingWindow::kView.topLeft());
    const auto stitched = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(stitched);
    const QImage picture = stitched->MemoryImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = window.Whole().copy(0, 0, ScrollingWindow::kView.width() - 60, 30 + 700 - 10);
    EXPECT_EQ(picture.size(), expected.size());
    EXPECT_TRUE(picture == expected);
    EXPECT_LE(std::abs(window.Position() - 237), byValue ? 0 : ScrollingWindow::kNotchRows / 2) << "put back";
    fake_->scrollableAt = nullptr;
  }

  // A view that only its page keys move, with rows off the screen: a key would move it by all
  // its rows and those off the screen would be missing between the pages, unseen. Its page is
  // taken as it stands and no key is pressed.
  {
    ScrollingWindow window(*fake_, 700, 237, Still{.above = 30, .below = 20, .bar = 12, .wheel = false}, true);
    fake_->inputs.clear();
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
    EXPECT_EQ(taken.pages.size(), 1u);
    EXPECT_EQ(taken.note,
              "La finestra non è scorsa: catturata la sola pagina che mostra. Parte della finestra è fuori dallo "
              "schermo: catturata solo la parte visibile.");
    EXPECT_TRUE(std::none_of(fake_->inputs.begin(), fake_->inputs.end(), [](const auto& input) { return input.key; }))
        << "a key was pressed";
    EXPECT_EQ(window.Position(), 237);
  }

  // A window wholly off the screen but for its frame's corner shows no view to take.
  fake_->desktop = QImage(QSize(ScrollingWindow::kView.left(), ScrollingWindow::kView.top()), QImage::Format_RGB32);
  ScrollingWindow window(*fake_, 700, 0, still);
  QPoint topLeft;
  EXPECT_THROW(TakeScrollPages(0, 0, true, topLeft, 0), EScrollCapture);
}

TEST_F(Scrolling, AControlWhoseValueTheWheelChangesIsNeverTurnedWhereItsProgramTellsWhatItIs) {
  // The program exposes no view that scrolls at the point but tells that a spin box stands there:
  // neither the wheel nor a page key reaches it, and its one page is taken. Elsewhere in the same
  // program (a table whose bar it does not expose) the wheel still takes the view.
  for (const bool onTheControl : {true, false}) {
    for (const bool messages : {true, false}) {
      SCOPED_TRACE(std::string(onTheControl ? "on the spin box" : "beside it") + (messages ? ", messages" : ", keyboard"));
      ScrollingWindow window(*fake_, 700, 237, Still{}, true);
      fake_->Find(window.Frame())->process = 4242;
      fake_->scrollableAt = [](QPoint, std::int64_t) -> std::unique_ptr<platform::ScrollableView> { return nullptr; };
      fake_->wheelTakerAt = [onTheControl](QPoint point, std::int64_t process) {
        return onTheControl && process == 4242 && ScrollingWindow::kView.contains(point);
      };
      fake_->inputs.clear();
      QPoint topLeft;
      const TScrollPages taken = TakeScrollPages(0, 0, messages, topLeft, 0);
      if (onTheControl) {
        EXPECT_TRUE(fake_->inputs.empty()) << "no wheel, no key";
        EXPECT_EQ(taken.pages.size(), 1u);
        EXPECT_EQ(taken.note, "La finestra non è scorsa: catturata la sola pagina che mostra.");
      } else {
        EXPECT_GE(taken.pages.size(), 5u);
        EXPECT_EQ(taken.note, "");
      }
      EXPECT_LE(std::abs(window.Position() - 237), ScrollingWindow::kNotchRows / 2) << "left where it was";
    }
  }
}

TEST_F(Scrolling, AControlTheWheelDoesNotMoveIsPagedByKeysWhereItHasTheFocusOnTheKeyboardRouteOnly) {
  const Still still{30, 20, 12, 7, false};
  for (const int start : {237, 600, 0}) {
    SCOPED_TRACE("start " + std::to_string(start));
    ScrollingWindow window(*fake_, 700, start, still, true);
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
    ASSERT_EQ(taken.pages.size(), 7u);
    EXPECT_EQ(taken.note, "");
    EXPECT_TRUE(Stitched(taken, window) == window.Whole());
    EXPECT_LE(std::abs(window.Position() - start), still.line / 2) << "put back by lines: " << window.Position();
  }

  // A pager at its top that names its file below the document until the first key and its end
  // at the end: the key that changed only the name is no refusal, the name is not taken, the
  // prompt is taken once (the end's), and the last page, which overlaps the one before by 39
  // rows, adds only what it brought.
  {
    const Still pager{1, 10, 0, 1, false, false, true};
    ScrollingWindow window(*fake_, 4 * 139 + 239, 0, pager, true);
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, false, topLeft, 0);
    EXPECT_EQ(taken.pages.size(), 6u);
    QImage whole = window.Whole();
    QPainter(&whole).drawImage(0, whole.height() - 10, window.At(window.Last()).copy(0, 140, 200, 10));
    const QImage stitched = Stitched(taken, window);
    EXPECT_EQ(stitched.size(), whole.size());
    EXPECT_TRUE(stitched == whole);
    EXPECT_EQ(window.Position(), 0);
  }

  // The focus in the field above it, or no keys at all: nothing moves it, the one view there is,
  // and the user is told. No key moved anything, so none is given back, even where the program
  // drew its activation only after the capture's first look.
  for (const auto& [messages, drawnLate] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE((messages ? "scroll messages" : "keyboard") + std::string(drawnLate ? ", drawn late" : ""));
    ScrollingWindow window(*fake_, 700, 237, still);
    if (drawnLate) window.DrawActivationAtFirstInput();
    fake_->inputs.clear();
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, messages, topLeft, 0);
    ASSERT_EQ(taken.pages.size(), 1u);
    EXPECT_EQ(test::BitmapMismatch(*taken.pages[0], window.At(237)), "");
    EXPECT_NE(taken.note.find("non è scorsa"), std::string::npos) << taken.note;
    EXPECT_EQ(window.Position(), 237);
    const auto keys = std::count_if(fake_->inputs.begin(), fake_->inputs.end(), [](const auto& e) { return e.key.has_value(); });
    EXPECT_EQ(keys, messages ? 0 : 2) << "Page Up, Page Down, to the field";
  }
  {
    // A spinner that turns with every input: the one view is told of on the scroll-message route
    // whatever the spinner shows by then.
    ScrollingWindow window(*fake_, 700, 237, Still{30, 20, 12, 7, false, true});
    QPoint topLeft;
    const TScrollPages taken = TakeScrollPages(0, 0, true, topLeft, 0);
    ASSERT_EQ(taken.pages.size(), 1u);
    EXPECT_NE(taken.note.find("non è scorsa"), std::string::npos) << taken.note;
  }
}

TEST_F(Scrolling, EscapeStopsTheCaptureAndPutsTheViewBack) {
  // Pressed on the way to the top or on the way down the pages, by the wheel and by the keys. A
  // start at the end of the document (a terminal's prompt), 5 rows below a notch from the top,
  // is put back exactly.
  struct Case {
    bool wheel;
    int start;
    bool onTheWayUp;
    int rows = 700;
  } const cases[] = {{true, 400, true},  {true, 400, false},  {true, 0, false},
                     {false, 400, true}, {false, 400, false}, {true, 605, false, 705}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.wheel ? "wheel, start " : "keys, start ") + std::to_string(c.start) +
                 (c.onTheWayUp ? ", on the way up" : ", on the way down"));
    ScrollingWindow window(*fake_, c.rows, c.start, Still{30, 20, 12, 1, c.wheel}, !c.wheel);
    const bool atTheEnd = c.start == window.Last();
    bool top = false;
    fake_->onInput = [&, apply = fake_->onInput](const test::FakeInputEvent& event) {
      apply(event);
      top = top || window.Position() == 0;
      if (c.onTheWayUp ? !top && window.Position() < c.start - 50 : top && window.Position() >= 200)
        fake_->escapePressed = true;
    };
    QPoint topLeft;
    EXPECT_NE(Reason([&] { TakeScrollPages(1, 0, false, topLeft, 0); }).find("Esc"), std::string::npos);
    EXPECT_TRUE(fake_->escapePressed) << "the view never got there";
    EXPECT_LE(std::abs(window.Position() - c.start), c.wheel && !atTheEnd ? ScrollingWindow::kNotchRows / 2 : 0)
        << window.Position();
    EXPECT_FALSE(fake_->escapeCaught) << "Escape given back to the programs";
    fake_->escapePressed = false;
  }
}

TEST_F(Scrolling, TheBareDesktopACoveredPointAndALostFocusStopTheCaptureWithTheirReason) {
  QPoint topLeft;
  fake_->pointer = QPoint(900, 900);
  EXPECT_NE(Reason([&] { TakeScrollPages(0, 0, false, topLeft, 0); }).find("finestra da scorrere"), std::string::npos);
  EXPECT_TRUE(fake_->inputs.empty());

  {
    // Another window comes over the point once the view has been turned three notches.
    ScrollingWindow window(*fake_, 1000, 500);
    int notches = 0;
    fake_->onInput = [&, apply = fake_->onInput](const test::FakeInputEvent& event) {
      apply(event);
      const bool covers = notches < 3 && (notches += std::abs(event.notches)) >= 3;
      if (covers) fake_->AddWindow(QRect(150, 150, 100, 100));
    };
    EXPECT_NE(Reason([&] { TakeScrollPages(0, 0, true, topLeft, 0); }).find("non è più"), std::string::npos);
  }

  // A window kept above the others lies over a part of the view from the start: it would stand
  // in every page. Nothing is turned, typed or set. However small it is, and wherever it lies.
  struct Cover {
    const char* what;
    QRect rect;
  } const covers[] = {{"a corner", QRect(260, 220, 80, 60)},
                      {"a few pixels inside", QRect(108, 106, 8, 6)},
                      {"the left column alone", QRect(60, 150, 41, 20)}};
  for (const auto& [what, rect] : covers) {
    for (const bool exposed : {false, true}) {
      SCOPED_TRACE(std::string(what) + (exposed ? ", moved by its bar" : ", by the wheel"));
      ScrollingWindow window(*fake_, 1000, 500);
      Bar bar;
      if (exposed) ExposeView(*fake_, window, bar);
      const auto above = fake_->AddWindow(rect).id;
      fake_->inputs.clear();
      EXPECT_NE(Reason([&] { TakeScrollPages(0, 0, true, topLeft, 0); }).find("copre parte"), std::string::npos);
      EXPECT_TRUE(fake_->inputs.empty());
      EXPECT_EQ(bar.sets, 0);
      EXPECT_EQ(window.Position(), 500);
      fake_->Find(above)->visible = false;
      fake_->scrollableAt = nullptr;
    }
  }

  ScrollingWindow window(*fake_, 1000, 0, Still{0, 0, 0, 1, false}, true);
  const auto other = fake_->AddWindow(QRect(600, 600, 50, 50)).id;
  int pagesDown = 0;
  fake_->onInput = [&, apply = fake_->onInput](const test::FakeInputEvent& event) {
    apply(event);
    if (event.key == SyntheticKey::kPageDown && ++pagesDown == 2) fake_->focus = other;
  };
  EXPECT_NE(Reason([&] { TakeScrollPages(1, 0, false, topLeft, 0); }).find("perso il fuoco"), std::string::npos);
  EXPECT_EQ(pagesDown, 2) << "no key once the focus has gone";
}

// A program that takes every key as text, as a shell does: it is written at the caret, on the
// command line at row `line`, in letters of `letter` pixels, and nothing scrolls; or one whose
// page key flips between two views. The wheel moves neither.
class TypingWindow {
 public:
  TypingWindow(test::FakePlatform& fake, bool alternates, int line = 220, QSize letter = {7, 12})
      : fake_(fake), alternates_(alternates), line_(line), letter_(letter) {
    screen_ = QImage(kView.size(), QImage::Format_RGB32);
    for (int y = 0; y < screen_.height(); ++y)
      for (int x = 0; x < screen_.width(); ++x) screen_.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, y % 256, 90));
    view_ = fake.AddWindow(kView).id;
    fake.pointer = kView.center();
    fake.onInput = [this](const test::FakeInputEvent& event) { Apply(event); };
    Show();
  }
  static constexpr QRect kView{100, 100, 300, 240};
  int keys = 0, pageKeys = 0;

 private:
  void Apply(const test::FakeInputEvent& event) {
    if (!event.key) return;
    ++keys;
    if (event.key == SyntheticKey::kPageDown) ++pageKeys;
    if (alternates_) {
      flipped_ = pageKeys % 2 == 1;
    } else {
      QPainter painter(&screen_);
      painter.fillRect(10 + 8 * typed_++, line_, letter_.width(), letter_.height(), Qt::white);
    }
    Show();
  }
  void Show() { fake_.Find(view_)->picture = flipped_ ? screen_.mirrored(true, false) : screen_; }

  test::FakePlatform& fake_;
  bool alternates_;
  int line_;
  QSize letter_;
  QImage screen_;
  bool flipped_ = false;
  int typed_ = 0;
  platform::WindowId view_ = 0;
};

TEST_F(Scrolling, AControlThatTypesTheKeysGetsOneAndNothingIsTakenWhileOneThatAlternatesStopsWithANote) {
  QPoint topLeft;
  {
    TypingWindow window(*fake_, false);
    EXPECT_NE(Reason([&] { TakeScrollPages(0, 0, false, topLeft, 0); }).find("inizio"), std::string::npos);
    EXPECT_EQ(window.keys, 2) << "a key typed, one more that tells it from a prompt giving way, then no more";
  }
  {
    // A shell's command line at the top: the key is typed there, not in a pager's prompt, and
    // its echo, a few pixels in a large view, is no caret blinking.
    TypingWindow window(*fake_, false, 20, {3, 10});
    EXPECT_NE(Reason([&] { TakeScrollPages(0, 0, false, topLeft, 0); }).find("inizio"), std::string::npos);
    EXPECT_EQ(window.keys, 1) << "no key after the one typed";
  }
  {
    TypingWindow window(*fake_, false);
    const TScrollPages taken = TakeScrollPages(0, 5, true, topLeft, 0);
    EXPECT_EQ(taken.pages.size(), 1u);
    EXPECT_EQ(window.keys, 0) << "no key on the scroll-message route";
  }
  for (const int pages : {0, 9}) {
    TypingWindow window(*fake_, true);
    const TScrollPages taken = TakeScrollPages(0, pages, false, topLeft, 0);
    EXPECT_EQ(window.pageKeys, 2);
    EXPECT_EQ(taken.pages.size(), 2u);
    EXPECT_NE(taken.note.find("pagina 2"), std::string::npos) << taken.note;
  }
}

TEST(ScrollViews, MovesAreJudgedAndPagesCutByWhatTheyBroughtIntoView) {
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
    MoveOutcome outcome;
    std::optional<int> move;
  } cases[] = {
      {view(240, 0, true), MoveOutcome::kNothingMoved, 0},
      {view(480), MoveOutcome::kScrolled, std::nullopt},
      {view(250), MoveOutcome::kScrolled, 10},  // the last few rows of the document
      {view(476), MoveOutcome::kScrolled, 236},  // a pager keeps four rows of the page before
      {view(478), MoveOutcome::kScrolled, std::nullopt},  // two rows tell too little
      {view(240, 14), MoveOutcome::kChangedInPlace, std::nullopt},
      {view(240, 28), MoveOutcome::kChangedInPlace, std::nullopt},  // a line typed that wrapped
      {view(0), MoveOutcome::kCameBack, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(JudgeMove(taken, *cases[i].next), cases[i].outcome) << "case " << i;
    EXPECT_EQ(MoveBetween(*taken.back(), *cases[i].next), cases[i].move) << "case " << i;
  }

  // The start view lies 70 rows into the second page, whose rows 0-19 and the last 10 stand still.
  const auto titled = [&](int shift) {
    auto bitmap = view(shift);
    for (int y = 0; y < 240; y += y == 19 ? 211 : 1)
      std::fill_n(bitmap->Bits() + y * bitmap->RowInc(), 3 * bitmap->Width(), y < 20 ? 0x40 : 0x80);
    return bitmap;
  };
  const auto firstView = titled(0), secondView = titled(200);
  // A caret blinks in the title.
  for (int y = 5; y < 15; ++y) std::fill_n(secondView->Bits() + y * secondView->RowInc() + 3 * 40, 3, 0);
  const TRawBMP* views[] = {firstView.get(), secondView.get()};
  const TViewRows first(*firstView), second(*secondView), start(*titled(270));
  const auto fixed = FixedRows(views);
  EXPECT_EQ(std::count(fixed.begin(), fixed.end(), true), 30);
  EXPECT_EQ(StillBands(views).top, 20);
  EXPECT_EQ(StillBands(views).bottom, 10);
  EXPECT_EQ(OffsetInPage(first, start, fixed), std::nullopt);
  EXPECT_EQ(OffsetInPage(second, start, fixed), 70);
  EXPECT_EQ(OffsetInPage(start, second, fixed), -70);

  // A pager's prompt in the last ten rows, other in each page, is below the document too.
  std::vector<std::unique_ptr<TRawBMP>> pager;
  for (const int shift : {0, 200, 240}) {
    pager.push_back(view(shift));
    for (int y = 230; y < 240; ++y)
      for (int x = 0; x < 300; ++x) pager.back()->Bits()[y * pager.back()->RowInc() + 3 * x] = static_cast<std::uint8_t>(x * shift);
  }
  const TRawBMP* pagerViews[] = {pager[0].get(), pager[1].get(), pager[2].get()};
  const std::optional<int> pagerMoves[] = {0, 200, 40};
  const TStillBands pagerBands = DocumentBands(pagerViews, pagerMoves);
  EXPECT_EQ(pagerBands.top, 0);
  EXPECT_EQ(pagerBands.bottom, 10);
  EXPECT_EQ(StillBands(pagerViews).bottom, 0) << "the prompt changes";

  // Columns beside the rows that scroll: a pane of 40 that stands still at the left; a white
  // margin of 4 and a column of 16 whose marks repeat every 20 rows (which a move of 200 carries)
  // beside it and at the right.
  const auto besidePane = [&](int shift) {
    auto bitmap = view(shift);
    QImage image = bitmap->MemoryImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < 240; ++y) painter.fillRect(0, y, 40, 1, QColor(y % 256, 200, 40));
    for (const int x : {40, 280}) {
      painter.fillRect(x, 0, 4, 240, Qt::white);
      for (int y = 0; y < 240; ++y) painter.fillRect(x + 4, y, 16, 1, QColor((y + shift) % 20 * 10, 0, 0));
    }
    painter.end();
    bitmap->CopyFromImage(image);
    return bitmap;
  };
  const auto paneTop = besidePane(0), paneMoved = besidePane(200);
  const TRawBMP* paneViews[] = {paneTop.get(), paneMoved.get()};
  const std::optional<int> paneMoves[] = {0, 200};
  EXPECT_EQ(StillColumns(paneViews, paneMoves).left, 40) << "the marks and the margin move with the rows";
  EXPECT_EQ(StillColumns(paneViews, paneMoves).right, 0);
  EXPECT_EQ(StillColumns(paneViews).left, 60) << "alike in both views, whatever moved them";
  EXPECT_EQ(StillColumns(paneViews).right, 16) << "the margin is the scrolling part's";
  EXPECT_EQ(StillColumns(std::span(paneViews, 1)).left, 0) << "one view";
  EXPECT_EQ(MoveBetween(*paneTop, *paneMoved), 200);

  // Which rows of each page a picture keeps: 240 rows, 20 still above and 10 below the 210 of
  // the document.
  const TStillBands bands{20, 10};
  struct Cut {
    std::vector<std::optional<int>> moves;
    std::vector<std::pair<int, int>> cuts;
  } const cuts[] = {
      {{0}, {{0, 240}}},
      {{0, 210}, {{0, 230}, {20, 240}}},                      // whole pages
      {{0, 150, 40}, {{0, 230}, {80, 230}, {190, 240}}},      // overlapping, the last one short
      {{0, std::nullopt, 0}, {{0, 230}, {20, 230}, {20, 240}}},  // not known; the last view again
  };
  for (const Cut& c : cuts) EXPECT_EQ(PageCuts(240, bands, c.moves), c.cuts);
}

// Where a terminal's program writes a status line of its own: none, on the screen's first or
// last line.
enum class StatusLine { kNone, kTop, kBottom };

// A terminal's screen of numbered lines (seq's output) in a 5 x 7 font, in cells of 13 rows
// between an inner border of 2: lines a line apart differ in a digit, lines ten apart in a digit
// too, and many rows of two lines are alike but for a pixel or two. `rows` cells, of which the
// status line, if any, shows the number `status` at the right, as an editor's ruler does.
std::unique_ptr<TRawBMP> TerminalLines(int firstLine, int rows = 40, StatusLine at = StatusLine::kNone,
                                       int status = 0) {
  static const char* const kDigits[10][7] = {
      {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}, {"00100", "01100", "00100", "00100", "00100", "00100", "01110"},
      {"01110", "10001", "00001", "00010", "00100", "01000", "11111"}, {"11111", "00010", "00100", "00010", "00001", "10001", "01110"},
      {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}, {"11111", "10000", "11110", "00001", "00001", "10001", "01110"},
      {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}, {"11111", "00001", "00010", "00100", "01000", "01000", "01000"},
      {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}, {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}};
  constexpr int kCell = 13, kBorder = 2;
  QImage image(200, 2 * kBorder + rows * kCell, QImage::Format_RGB32);
  image.fill(Qt::white);
  const auto write = [&](int cell, int left, int number) {
    const std::string text = std::to_string(number);
    for (std::size_t c = 0; c < text.size(); ++c)
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
          if (kDigits[text[c] - '0'][y][x] == '1')
            image.setPixel(left + 6 * static_cast<int>(c) + x, kBorder + cell * kCell + 3 + y, qRgb(0, 0, 0));
  };
  const int statusCell = at == StatusLine::kTop ? 0 : rows - 1;
  const int firstCell = at == StatusLine::kTop ? 1 : 0, lines = rows - (at == StatusLine::kNone ? 0 : 1);
  for (int line = 0; line < lines; ++line) write(firstCell + line, kBorder, firstLine + line);
  if (at != StatusLine::kNone) write(statusCell, 120, status);
  auto bitmap = std::make_unique<TRawBMP>();
  bitmap->CopyFromImage(image);
  return bitmap;
}

std::unique_ptr<TRawBMP> NumberedLines(int firstLine) { return TerminalLines(firstLine); }

TEST(ScrollViews, NumberedLinesAreMatchedWhereTheyMovedToNotALineAway) {
  struct Case {
    int before, after;
  } const cases[] = {{1, 31}, {26, 56}, {1, 26}, {31, 61}, {1990, 2020}, {2001, 2031}, {2012, 2042}, {4961, 4991}, {120, 121}, {56, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE("lines from " + std::to_string(c.before) + " to lines from " + std::to_string(c.after));
    EXPECT_EQ(MoveBetween(*NumberedLines(c.before), *NumberedLines(c.after)), 13 * (c.after - c.before));
  }
  EXPECT_EQ(MoveBetween(*NumberedLines(1), *NumberedLines(41)), std::nullopt) << "a whole screen further";
}

// A pager pages by a whole screen. Where its screen divides the file no page overlaps another,
// and where it moves lines by tens every line keeps its last digit where it was, so that the
// columns right of the tens look still from page to page. No move is matched, and the picture
// shows every line once and the prompt once, the end's, below the last line.
TEST(ScrollViews, PagesOfNumberedLinesThatDoNotOverlapShowEveryLineOnce) {
  // Lines 101 to 700: every number as wide as the others.
  constexpr int kFirst = 101, kLast = 700, kPrompt = 7, kEnd = 8;
  for (const int lines : {20, 25, 40, 50}) {
    SCOPED_TRACE(std::to_string(lines) + " lines a page");
    TScrollPages taken;
    for (int first = kFirst; first <= kLast; first += lines) {
      taken.pages.push_back(TerminalLines(first, lines + 1, StatusLine::kBottom, first + lines > kLast ? kEnd : kPrompt));
      if (taken.pages.size() == 1) {
        taken.moves.push_back(0);
        continue;
      }
      taken.moves.push_back(MoveBetween(*taken.pages[taken.pages.size() - 2], *taken.pages.back(), {}, true));
      EXPECT_EQ(taken.moves.back(), std::nullopt) << "the page from line " << first << " matched";
    }
    const auto picture = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(picture);
    const auto expected = TerminalLines(kFirst, kLast - kFirst + 2, StatusLine::kBottom, kEnd);
    EXPECT_EQ(test::BitmapMismatch(*picture, expected->MemoryImage()), "");
  }
}

// An editor in a terminal pages by a screen but two lines. A status line whose text changes with
// every page (a ruler) does not move with the lines: it is left out of the match, where it would
// keep the two lines the pages share from matching, and the picture shows it once, from the last
// page below the document or from the first above it, as the rows that stand still. The lines
// show once each, in order, whatever the screen's last line is.
TEST(ScrollViews, AStatusLineThatChangesWithEveryPageIsShownOnceAndEachLineOnce) {
  struct Case {
    const char* what;
    StatusLine at;
    bool changes;
  } const cases[] = {
      {"a ruler on the last line", StatusLine::kBottom, true},
      {"a prompt on the last line, the same on every page", StatusLine::kBottom, false},
      {"no status line", StatusLine::kNone, false},
      {"a title on the first line that changes", StatusLine::kTop, true},
  };
  constexpr int kRows = 40, kStep = 37, kPages = 4, kCell = 13;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto status = [&](int first) { return c.changes ? 1000 + first : 7; };
    TScrollPages taken;
    for (int page = 0; page < kPages; ++page) {
      const int first = 1 + page * kStep;
      taken.pages.push_back(TerminalLines(first, kRows, c.at, status(first)));
      if (page == 0) {
        taken.moves.push_back(0);
        continue;
      }
      taken.moves.push_back(MoveBetween(*taken.pages[page - 1], *taken.pages.back(), {}, true));
      EXPECT_EQ(taken.moves.back(), kStep * kCell) << "page " << page;
    }
    // The document's lines in one screen, below the first page's status line or above the last's.
    const int lastFirst = 1 + (kPages - 1) * kStep;
    const int statusOfPicture = status(c.at == StatusLine::kTop ? 1 : lastFirst);
    const int rows = (kPages - 1) * kStep + kRows;
    const auto expected = TerminalLines(1, rows, c.at, statusOfPicture);
    const auto picture = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->MemoryImage() == expected->MemoryImage())
        << "picture " << picture->Height() << " rows high, wanted " << expected->Height();
  }
  // At the end the editor shows its last lines at its top, the cursor (a block over the first
  // letter) on a line the page before showed too; below the ruler's, the rows of that line are
  // the only ones the two pages do not share.
  const auto withCursor = [](std::unique_ptr<TRawBMP> screen, int cell) {
    QImage image = screen->MemoryImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < 6; ++x) {
        const QPoint at(2 + x, 2 + cell * kCell + y);
        image.setPixel(at, image.pixel(at) == qRgb(0, 0, 0) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      }
    screen->CopyFromImage(image);
    return screen;
  };
  const auto before = withCursor(TerminalLines(371, kRows, StatusLine::kBottom, 376), 5);
  const auto after = withCursor(TerminalLines(395, kRows, StatusLine::kBottom, 400), 5);
  EXPECT_EQ(MoveBetween(*before, *after, {}, true), 24 * kCell);
}

TEST(ScrollViews, LinesOfAColourOfTheirOwnAreMatchedThoughEachIsOfOneColour) {
  // A view of 200 lines of one pixel, line L of the colour (L mod 256, L / 256, 0xA5).
  const auto lines = [](int first) {
    QImage image(240, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((first + y) % 256, (first + y) / 256, 0xA5));
    auto bitmap = std::make_unique<TRawBMP>();
    bitmap->CopyFromImage(image);
    return bitmap;
  };
  struct Case {
    int before, after;
    std::optional<int> move;
  } const cases[] = {{0, 100, 100}, {200, 215, 15}, {262, 265, 3}, {500, 350, -150}, {0, 200, std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(MoveBetween(*lines(c.before), *lines(c.after)), c.move) << "lines from " << c.before << " to lines from " << c.after;
}

// A terminal's screen with a pager in it: an inner border of the background's colour around
// lines of text in cells of kCell rows (3 blank rows above the letters, 2 below), the pager's
// prompt on the last line (its end in reverse video on the last page), and Page Down by a whole
// screen, so that the pages do not overlap.
class PagerScreen {
 public:
  static constexpr int kBorder = 2, kCell = 10, kLines = 10, kWidth = 120;

  // With `alikeEnds`, every line ends with the same letters at the right.
  explicit PagerScreen(int fileLines, bool alikeEnds = false) : fileLines_(fileLines), alikeEnds_(alikeEnds) {}
  int Height() const { return 2 * kBorder + (kLines + 1) * kCell; }
  // The screen with line `first` (from 0) at its top.
  std::unique_ptr<TRawBMP> At(int first) const {
    QImage screen(kWidth, Height(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    for (int line = 0; line < kLines; ++line) Letters(painter, kBorder + line * kCell, first + line);
    const int prompt = kBorder + kLines * kCell;
    if (first + kLines >= fileLines_) painter.fillRect(0, prompt, 30, kCell, Qt::black);
    else painter.fillRect(0, prompt + 3, 2, 5, Qt::black);
    painter.end();
    auto bitmap = std::make_unique<TRawBMP>();
    bitmap->CopyFromImage(screen);
    return bitmap;
  }
  // The file's every line once, in order, between the border above and the end's prompt and the
  // border below.
  QImage Whole() const {
    QImage whole(kWidth, 2 * kBorder + (fileLines_ + 1) * kCell, QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    for (int line = 0; line < fileLines_; ++line) Letters(painter, kBorder + line * kCell, line);
    painter.fillRect(0, kBorder + fileLines_ * kCell, 30, kCell, Qt::black);
    return whole;
  }

 private:
  void Letters(QPainter& painter, int top, int line) const {
    painter.fillRect(4, top + 3, 10 + line * 7 % 90, 5, QColor(line % 256, 0, 0));
    if (alikeEnds_) painter.fillRect(108, top + 3, 8, 5, Qt::blue);
  }
  int fileLines_;
  bool alikeEnds_;
};

TEST(ScrollViews, ATerminalsInnerBorderIsTakenOnceWherePagesThatDoNotOverlapMeet) {
  // 35 lines: pages at lines 0, 10 and 20 that do not overlap (how far they moved is not known),
  // and the last at line 25, which overlaps the one before by 5 lines. Lines that all end alike
  // are whole in every page, not cut where they stop differing.
  for (const bool alikeEnds : {false, true}) {
    SCOPED_TRACE(alikeEnds ? "lines ending alike" : "lines");
    const PagerScreen screen(35, alikeEnds);
    TScrollPages taken;
    for (const int first : {0, 10, 20, 25}) taken.pages.push_back(screen.At(first));
    taken.moves = {0, std::nullopt, std::nullopt, 5 * PagerScreen::kCell};
    const auto stitched = StitchScrollPages(taken, 0, 0);
    ASSERT_TRUE(stitched);
    const QImage whole = screen.Whole();
    EXPECT_EQ(stitched->Height(), whole.height()) << "the border once above and once below";
    EXPECT_EQ(test::BitmapMismatch(*stitched, whole), "");
  }
}

}  // namespace
}  // namespace ravelo
