// Whole-page captures of band pages that move, pin, reveal, frame, scroll inside and leave,
// load late, fade and move themselves: every row of each capture is checked for order,
// repeats, gaps and seams, several captures in a row, each of a page loaded afresh.
#include "webcapture/Wholepagecapture.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QQuickWidget>
#include <QWheelEvent>
#include <QWindow>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/Display.h"
#include "tests/webcapture/QuembiFixture.h"
#include "webcapture/Browserpage.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;
// The kinds of page that load late, fade or are scrolled by the user are slower to capture.
constexpr int kSlowRuns = 3;

// A band page's rows from top to bottom, in CSS pixels: bands of a family (20 rows each,
// coloured as pages/bands.js does), or rows of one colour.
struct Part {
  int rows;
  int firstBand;
  int family;
  std::int64_t solid;  // -1 for bands
};
using Layout = std::vector<Part>;

Part Bands(int first, int count, int family = 0) { return {count * 20, first, family, -1}; }
Part Solid(int rows, std::uint32_t colour) { return {rows, 0, 0, colour}; }

std::uint32_t BandColour(int i, int family) {
  return static_cast<std::uint32_t>((i % 256) << 16 | (40 + 16 * (i / 256)) << 8 | (family ? 100 : 200));
}

int Height(const Layout& layout) {
  int rows = 0;
  for (const Part& part : layout) rows += part.rows;
  return rows;
}

std::uint32_t Expected(const Layout& layout, double row) {
  for (const Part& part : layout) {
    if (row < part.rows)
      return part.solid >= 0 ? static_cast<std::uint32_t>(part.solid)
                             : BandColour(part.firstBand + static_cast<int>(row / 20), part.family);
    row -= part.rows;
  }
  return 0xFFFFFFFF;
}

// "band 14" (of family 1: "band 14/1"), or the colour.
std::string Name(std::uint32_t colour) {
  const int blue = colour & 0xFF, green = colour >> 8 & 0xFF;
  std::ostringstream name;
  if ((blue == 200 || blue == 100) && green >= 40 && (green - 40) % 16 == 0)
    name << "band " << (colour >> 16) + 256 * ((green - 40) / 16) << (blue == 100 ? "/1" : "");
  else
    name << "#" << std::hex << colour;
  return name.str();
}

// Every row of column x of the picture against the layout drawn at `scale` device pixels per
// CSS pixel: empty when all are right, else how many are wrong and the first of them.
std::string WrongRows(const TBmpImage& bmp, const Layout& layout, double scale, int x) {
  std::ostringstream said;
  const long height = std::lround(Height(layout) * scale);
  if (bmp.Height != height) said << "the picture has " << bmp.Height << " rows, the page " << height << "; ";
  int wrong = 0;
  for (int y = 0; y < std::min<long>(bmp.Height, height); ++y) {
    const std::uint32_t expected = Expected(layout, (y + 0.5) / scale), found = bmp.ColorAt(x, y);
    if (found == expected) continue;
    if (++wrong <= 4) said << "row " << y << ": " << Name(found) << " instead of " << Name(expected) << "; ";
  }
  if (wrong > 0) said << wrong << " of " << height << " rows wrong";
  return said.str();
}

// Rows of a picture, [first, last].
using Ranges = std::vector<std::pair<int, int>>;

// The ranges "a-b, c-d" that follow `lead`, wherever it is in a message.
Ranges RangesAfter(const std::string& said, const std::string& lead) {
  Ranges ranges;
  for (std::size_t at = said.find(lead); at != std::string::npos; at = said.find(lead, at + 1)) {
    std::istringstream list(said.substr(at + lead.size()));
    int first = 0, last = 0;
    char dash = 0, comma = 0;
    while (list >> first >> dash >> last && dash == '-') {
      ranges.emplace_back(first, last);
      if (!(list >> comma) || comma != ',') break;
    }
  }
  return ranges;
}

// How many rows of the picture's first column outside the named ranges differ from the layout.
int WrongRowsNotNamed(const TBmpImage& bmp, const Layout& layout, const Ranges& named) {
  int wrong = 0;
  for (int y = 0; y < bmp.Height; ++y) {
    const bool isNamed = std::any_of(named.begin(), named.end(), [y](auto r) { return y >= r.first && y <= r.second; });
    if (!isNamed && bmp.ColorAt(5, y) != Expected(layout, y + 0.5)) ++wrong;
  }
  return wrong;
}

class BandPages : public test::QuembiWindow {
 protected:
  void SetUp() override {
    QuembiWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    receiver_ = Receiver();
    form_ = Open(Arguments(*receiver_));
    boxes_.clear();  // the test program has no language files
    QObject::connect(&statusWatch_, &QTimer::timeout, [this] { statuses_.insert(form_->PnlMessaggiStato->text()); });
    statusWatch_.start(5);
  }
  void TearDown() override {
    statusWatch_.stop();
    form_.reset();
    receiver_.reset();
    QuembiWindow::TearDown();
  }

  // Loads the page afresh and waits until it is drawn.
  void LoadDrawn(const QString& page) {
    ASSERT_TRUE(Load(*form_, server_->Url(page))) << "the page did not load";
    ASSERT_TRUE(test::WaitUntil([&] { return GrabBrowserView(*form_->WebBrowser).pixel(5, 5) != qRgb(255, 255, 255); }))
        << "the page was never drawn";
  }

  // Captures the whole page, freshly loaded each time, `runs` times; each capture must hold every
  // row of the layout (in the first column, or at its left, middle and right with `columns`
  // three), the page must come back as it was, and nothing may be said. `width` is the
  // picture's when it is not the view's (a page that scrolls inside a narrower element).
  void CaptureEachTime(const QString& page, const Layout& layout, int runs = kRuns, int columns = 1,
                       const char* width = nullptr) {
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE("capture " + std::to_string(run + 1) + " of " + std::to_string(runs));
      LoadDrawn(page);
      const int expectedWidth = width ? test::RunScript(*form_, width).toInt() : form_->WebBrowser->width();
      if (during_) during_();
      ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage)) << "the capture did not end";
      ASSERT_TRUE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)))
          << "nothing was handed back; said: " << (boxes_.empty() ? "nothing" : boxes_.back());
      const TBmpImage bmp = HandedBack(number_++);
      EXPECT_EQ(bmp.Width, expectedWidth);
      std::string wrong;
      // The columns at the left, in the middle and at the right of the page, left of the bar.
      for (const int x : {5, bmp.Width / 2, bmp.Width - 25}) {
        if (const std::string column = WrongRows(bmp, layout, 1, x); !column.empty())
          wrong += "column " + std::to_string(x) + ": " + column + "\n";
        if (columns == 1) break;
      }
      EXPECT_TRUE(wrong.empty()) << wrong;
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
      EXPECT_EQ(test::RunScript(*form_, "document.querySelectorAll('[style*=important], ravelo-mark').length").toInt(), 0)
          << "the page keeps the capture's changes";
      if (after_) after_();
      if (!wrong.empty()) return;
    }
  }

  // Gives the page's view `size` (none: the window's first size).
  void SizeView(QSize size) {
    if (size.isEmpty()) return;
    form_->resize(form_->size() - form_->WebBrowser->size() + size);
    ASSERT_TRUE(test::WaitUntil([&] { return form_->WebBrowser->size() == size; }))
        << "the view did not take the size " << size.width() << " x " << size.height();
  }

  // Whether the status bar said a text that holds `part`.
  bool StatusSaid(const std::string& part) const {
    return std::any_of(statuses_.begin(), statuses_.end(),
                       [&](const QString& text) { return text.toStdString().find(part) != std::string::npos; });
  }

  // Run right before and right after each capture of CaptureEachTime.
  std::function<void()> during_, after_;
  std::unique_ptr<platform::HandBackReceiver> receiver_;
  std::unique_ptr<TFormQuembiMain> form_;
  std::int64_t number_ = 0;
  // What the status bar said, looked at every few milliseconds.
  QTimer statusWatch_;
  std::set<QString> statuses_;
};

// The status bar's text while a capture watches the page for late content.
constexpr const char* kWatchStatus = "Attesa dei contenuti in ritardo";

// The page's animation-frame loop never ends: the page is watched for late content, and what
// it animates without end is no late content.
TEST_F(BandPages, ARunningAnimationNeitherRepeatsNorLosesAView) {
  REQUIRE_DISPLAY();
  CaptureEachTime("animated.html", {Bands(0, 150)});
  EXPECT_TRUE(StatusSaid(kWatchStatus)) << "a page always at work was not watched for late content";
}

TEST_F(BandPages, BarsThatAScriptPinsOnScrollAppearOnceWhereThePageHasThem) {
  REQUIRE_DISPLAY();
  CaptureEachTime("pinned.html", {Bands(0, 5), Solid(60, 0x000000), Bands(5, 20), Solid(30, 0xFF00FF), Bands(25, 125)});
}

TEST_F(BandPages, AFixedHeaderIsOnceAtTheTopAndFixedFootersOnceAtTheBottom) {
  REQUIRE_DISPLAY();
  CaptureEachTime("fixedbars.html", {Solid(60, 0x000000), Bands(0, 150), Solid(30, 0xFF8000), Solid(40, 0x00FF00)});
}

// The page is brought through its whole height before its views are taken, with the time bound
// in the status bar, and each view waits for what fades in. Every text of the status line fits
// it at the window's first size.
TEST_F(BandPages, ContentRevealedOnScrollIsThereInTheFirstCapture) {
  REQUIRE_DISPLAY();
  for (const char* mode : {"insert", "fade"}) {
    SCOPED_TRACE(mode);
    CaptureEachTime(QStringLiteral("reveal.html?mode=") + mode, {Bands(0, 150)});
  }
  const auto bound = std::to_string(TWholePageCapture::kPrepassBoundMs / 1000) + " s";
  EXPECT_TRUE(StatusSaid(bound)) << "the status bar never named the bound of the pass through the page, " << bound;
  EXPECT_EQ(form_->PnlMessaggiStato->text(), QString());
  const QLabel& line = *form_->PnlMessaggiStato;
  ASSERT_GT(statuses_.size(), 2u) << "the status line said hardly anything";
  for (const QString& text : statuses_)
    EXPECT_LE(line.fontMetrics().horizontalAdvance(text), line.contentsRect().width())
        << "cut at the window's first size: " << text.toStdString();
}

TEST_F(BandPages, FramesOfAnotherOriginAreCapturedWhole) {
  REQUIRE_DISPLAY();
  CaptureEachTime("frames.html?src=" + server_->OtherOriginUrl("framed.html"),
                  {Bands(0, 30), Bands(0, 75, 1), Bands(30, 30)});
}

// The document does not scroll: the largest scrolling element is captured through its height.
TEST_F(BandPages, APageThatScrollsInsideAnElementIsCapturedThroughThatElement) {
  REQUIRE_DISPLAY();
  CaptureEachTime("inner.html", {Bands(0, 150)});
}

// A capture asked for while the next page is still on its way waits for it and captures it
// whole, also when its server answers later than the load's quiet that lets a capture go (as
// a busy machine may bring a page's document): never the page before it. One that the page
// leaves under way is dropped with a message, never cut short.
TEST_F(BandPages, ACaptureDuringANavigationWaitsForThePageOrSaysItWasDropped) {
  REQUIRE_DISPLAY();
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("capture " + std::to_string(run + 1) + " of " + std::to_string(kRuns));
    for (const int delay : {700, TWholePageCapture::kSettleMs + 2000}) {
      SCOPED_TRACE("the page answers after " + std::to_string(delay) + " ms");
      LoadDrawn("plain.html?f=0");
      form_->EditS_URL->setEditText(server_->Url(QStringLiteral("plain.html?f=1&n=120&delay=%1").arg(delay)));
      ASSERT_TRUE(test::WaitFor(form_->WebBrowser, &QWebEngineView::loadStarted, [&] { form_->NavigateToTypedUrl(); }));
      ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage));
      ASSERT_TRUE(boxes_.empty()) << boxes_.front();
      const std::string wrong = WrongRows(HandedBack(number_++), {Bands(0, 120, 1)}, 1, 5);
      ASSERT_TRUE(wrong.empty()) << wrong;
    }
    EXPECT_TRUE(StatusSaid(std::to_string(form_->LoadWaitMs / 1000) + " s"))
        << "the status bar never named the bound of the wait for the page";

    LoadDrawn("leaving.html?to=" + server_->Url("plain.html?f=1"));
    bool left = false;
    const auto arrival = QObject::connect(form_->WebBrowser, &QWebEngineView::loadFinished, [&] {
      left = form_->WebBrowser->url().toString().contains(QStringLiteral("plain.html"));
    });
    ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage));
    ASSERT_EQ(boxes_.size(), 1u) << "the dropped capture was not reported";
    EXPECT_NE(boxes_[0].find("annullata"), std::string::npos) << boxes_[0];
    EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)));
    EXPECT_TRUE(test::WaitUntil([&] { return left; })) << "the page never went on";
    QObject::disconnect(arrival);
    boxes_.clear();
  }
}

// The body scrolls, the document clipped: the body is captured through its height. The page's
// title, placed over the body from outside its scrolling content, is there once, at the top.
TEST_F(BandPages, APageWhoseBodyScrollsIsCapturedThroughTheBody) {
  REQUIRE_DISPLAY();
  CaptureEachTime("body.html", {Bands(0, 150)}, kSlowRuns, 3);
  const TBmpImage bmp = HandedBack(number_ - 1);
  std::vector<int> titleRows;
  for (int y = 0; y < bmp.Height; ++y)
    for (int x = 280; x < 400 && x < bmp.Width; ++x)
      if (bmp.ColorAt(x, y) != Expected({Bands(0, 150)}, y + 0.5)) {
        titleRows.push_back(y);
        break;
      }
  ASSERT_FALSE(titleRows.empty()) << "the title is not in the picture";
  EXPECT_LT(titleRows.back(), 140) << "the title is in the picture again at row " << titleRows.back();
}

// The document scrolls by its margins around a box as high as the view that scrolls far more:
// the box is what is captured, whole.
TEST_F(BandPages, TheElementThatScrollsFurthestIsCapturedEvenWhenTheDocumentScrollsALittle) {
  REQUIRE_DISPLAY();
  CaptureEachTime("around.html", {Bands(0, 150)}, kSlowRuns, 3, "document.getElementById('box').offsetWidth");
  EXPECT_EQ(test::RunScript(*form_, "scrollY").toInt(), 0) << "the document was not put back where it was";
}

// Pictures whose address a script sets 1.2 s after they come into view, pictures that a slow
// server sends 800 ms after they are asked for (six in a row: more than the browser asks for at
// once), sections that fade in with a 0.8 s transition each time they come into view: each
// view waits for them.
TEST_F(BandPages, ContentThatComesLateOrFadesInIsWaitedForInEachView) {
  REQUIRE_DISPLAY();
  for (const char* page : {"lazy.html?after=1200", "lazy.html?serve=800&columns=6", "fading.html"}) {
    SCOPED_TRACE(page);
    CaptureEachTime(page, {Bands(0, 150)}, kSlowRuns, 3);
  }
  const std::string bounds = std::to_string(TWholePageCapture::kViewSettleMs / 1000) + " s";
  EXPECT_TRUE(StatusSaid(bounds)) << "the status bar never named the bound of a view's wait, " << bounds;
}

// A kind of page captured in a test of its own: the kinds are slow to capture. The view has
// the window's first size unless `view` says otherwise; the page holds `bands` bands.
struct PageKind {
  const char* name;
  const char* page;
  QSize view = {};
  int bands = 150;
};
std::string KindName(const ::testing::TestParamInfo<PageKind>& kind) { return kind.param.name; }
void PrintTo(const PageKind& kind, std::ostream* os) { *os << kind.page; }

// Bands that take their colour 1.2 s after they first come into view, timed by an
// animation-frame loop, by one interval scheduler and by a timer function kept aside, all
// started at the load, by the timer function of a hidden frame of the page's (empty, or
// showing a document of the page's origin), by a worker and by a CSS transition delay, and 2 s after by an
// animation-frame loop in a large view; sections whose CSS background picture, set as they come
// into view, a slow server sends 800 ms after it is asked for (2.8 s in a large view), pictures
// it sends 800 ms late in a large view; sections shown once a picture
// kept out of the document, asked for as they come into view, comes 1.5 s late, or a fetch
// 2.8 s late in a large view, and sections shown by the messages of an event stream, 0.4 s
// apart, that then stays open; sections shown by the answer a web socket gives 1.5 s after a
// section comes into view, by 40 pictures kept out of the document that a slow server sends
// 2 s late (more than the browser asks for at once), and 1.2 s after they come into view by a
// loop of channel messages or a chain of idle callbacks. The capture watches what the page
// draws, whatever times or asks for it, and takes again the views whose rows changed.
class LatePages : public BandPages, public ::testing::WithParamInterface<PageKind> {};

TEST_P(LatePages, WhatThePageShowsLateIsThereInTheCapture) {
  REQUIRE_DISPLAY();
  SizeView(GetParam().view);
  if (HasFatalFailure()) return;
  // The user sees the page's top whole, then captures: only what the capture brings into the
  // view comes late.
  during_ = [this] {
    ASSERT_TRUE(test::WaitUntil([&] { return (GrabBrowserView(*form_->WebBrowser).pixel(5, 5) & 0xFFFFFF) == BandColour(0, 0); }))
        << "the page's top never took its colours";
  };
  CaptureEachTime(GetParam().page, {Bands(0, GetParam().bands)}, kSlowRuns, 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LatePages,
                         ::testing::Values(PageKind{"AnimationFrames", "late.html?clock=frame"},
                                           PageKind{"IntervalScheduler", "late.html?clock=interval"},
                                           PageKind{"TimerKeptAside", "late.html?clock=kept"},
                                           PageKind{"TimerOfAnEmptyFrame", "late.html?clock=borrowed"},
                                           PageKind{"TimerOfAFramesDocument", "late.html?clock=borrowed&from=framed.html"},
                                           PageKind{"Worker", "late.html?clock=worker"},
                                           PageKind{"TransitionDelay", "late.html?clock=transition"},
                                           PageKind{"AnimationFramesAfter2sInALargeView",
                                                    "late.html?clock=frame&after=2000", {1600, 1000}},
                                           PageKind{"SlowCssBackgrounds", "lazybg.html?serve=800"},
                                           PageKind{"SlowCssBackgroundsInALargeView", "lazybg.html?serve=2800",
                                                    {1600, 1000}},
                                           PageKind{"SlowPicturesInALargeView", "lazy.html?serve=800", {1600, 1000}},
                                           PageKind{"PicturesKeptOutOfTheDocument", "sections.html?via=image"},
                                           PageKind{"SlowFetchesInALargeView", "sections.html?via=fetch&serve=2800",
                                                    {1600, 1000}},
                                           PageKind{"EventStream", "sections.html?via=events&every=400"},
                                           PageKind{"WebSocketAnswers", "sections.html?via=socket&serve=1500"},
                                           PageKind{"ManySlowPicturesKeptOutOfTheDocument",
                                                    "sections.html?via=image&n=40&serve=2000", {}, 400},
                                           PageKind{"MessageChannelLoop", "sections.html?via=channel&serve=1200"},
                                           PageKind{"IdleCallbackChain", "sections.html?via=idle&serve=1200"}),
                         KindName);

// Sections whose CSS pictures, set as they come into view, a slow server sends 2.8 s after they
// are asked for: the capture brings the whole page into the view at once, so that every picture
// is asked for before the first one comes in, and all of them come in side by side.
TEST_F(BandPages, WhatThePageLoadsAsItComesIntoViewIsAskedForAllAtOnce) {
  REQUIRE_DISPLAY();
  after_ = [this] {
    const QString asked = test::RunScript(*form_, R"(
        (() => {
          // Each picture when it was first asked for; the capture may ask for it again.
          const asked = new Map();
          for (const e of performance.getEntriesByType('resource'))
            if (e.name.includes('bands.svg') && !asked.has(e.name)) asked.set(e.name, e);
          const loads = Array.from(asked.values());
          const lastAsked = Math.max(...loads.map(e => e.startTime));
          const firstIn = Math.min(...loads.map(e => e.responseEnd));
          return loads.length + ' pictures, ' + (lastAsked < firstIn ? 'all' : 'not all') + ' asked for before the first came in';
        })())").toString();
    EXPECT_EQ(asked.toStdString(), "15 pictures, all asked for before the first came in");
  };
  CaptureEachTime("lazybg.html?serve=2800", {Bands(0, 150)}, kSlowRuns, 3);
}

// Video posters that are in already, from a slow server that does not let the browser keep
// them, are not asked for again: the capture learns that a poster is in from the browser, also
// when the page keeps no record of its loads (its record is full, or it clears it).
TEST_F(BandPages, EachPosterIsAskedForOnce) {
  REQUIRE_DISPLAY();
  for (const bool unrecorded : {false, true}) {
    SCOPED_TRACE(unrecorded ? "the page keeps no record of its loads" : "the page keeps its loads");
    during_ = [this, unrecorded] {
      ASSERT_TRUE(test::WaitUntil([&] {
        return test::RunScript(*form_, "performance.getEntriesByType('resource')"
                                       ".filter(e => e.name.includes('bands.svg')).length").toInt() == 15;
      })) << "the posters did not come in";
      if (unrecorded) test::RunScript(*form_, "performance.clearResourceTimings(); performance.setResourceTimingBufferSize(0)");
    };
    after_ = [this] {
      const QString asked = test::RunScript(*form_, R"((() => {
        const x = new XMLHttpRequest();
        x.open('GET', 'requests?part=r%3D' + fresh, false);
        x.send();
        return x.responseText + ' requests for ' + document.querySelectorAll('video[poster]').length + ' posters';
      })())").toString();
      EXPECT_EQ(asked.toStdString(), "15 requests for 15 posters");
    };
    CaptureEachTime("posters.html?eager", {Bands(0, 150)}, 1);
  }
}

// A page that scrolls itself to the nearest 300 px step once scrolling has stopped for 300 ms is
// captured from where it lets itself be.
TEST_F(BandPages, APageThatSnapsItsPositionIsCapturedFromWhereItLetsItselfBe) {
  REQUIRE_DISPLAY();
  CaptureEachTime("snap.html", {Bands(0, 150)}, kSlowRuns, 3);
}

// A page that snaps itself at once to 300 px steps, by CSS scroll snapping or by a script that
// scrolls it to the nearest step at each scroll, is captured whole at the window's first size,
// whose view is no multiple of the step, and in a large view.
class SnappingPages : public BandPages, public ::testing::WithParamInterface<PageKind> {};

TEST_P(SnappingPages, AreCapturedWhole) {
  REQUIRE_DISPLAY();
  SizeView(GetParam().view);
  if (HasFatalFailure()) return;
  CaptureEachTime(GetParam().page, {Bands(0, 150)}, kSlowRuns, 3);
  EXPECT_EQ(test::RunScript(*form_, "getComputedStyle(document.documentElement).scrollSnapType").toString(),
            test::RunScript(*form_, "document.documentElement.className ? 'y mandatory' : 'none'").toString())
      << "the page's snapping was not put back";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SnappingPages,
                         ::testing::Values(PageKind{"ByCss", "snapping.html?by=css"},
                                           PageKind{"ByCssInALargeView", "snapping.html?by=css", {1600, 1000}},
                                           PageKind{"ByScript", "snapping.html?by=script"},
                                           PageKind{"ByScriptInALargeView", "snapping.html?by=script", {1600, 1000}}),
                         KindName);

// A block near the top whose height goes from 100 to 300 px and back without end, in CSS or
// by an animation-frame loop, moves everything below it: the rows above it are right and not
// named, and the message names every row from its top to the picture's end, where every row
// that is wrong lies. The watch after the views has only what is left of the capture's one
// bound, which the passes through the page that never holds still have spent in part.
TEST_F(BandPages, AnElementThatNeverStopsGrowingIsNamedFromItsTopDown) {
  REQUIRE_DISPLAY();
  constexpr int kTop = 100;
  for (const char* by : {"css", "frame"}) {
    SCOPED_TRACE(by);
    statuses_.clear();
    LoadDrawn(QStringLiteral("growing.html?by=") + by);
    ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage)) << "the capture did not end";
    ASSERT_TRUE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)))
        << "nothing was handed back";
    const TBmpImage bmp = HandedBack(number_++);
    ASSERT_EQ(boxes_.size(), 1u) << "nothing was said of the rows that moved";
    const std::string said = boxes_[0];
    boxes_.clear();
    const Ranges named = RangesAfter(said, "righe ");
    ASSERT_FALSE(named.empty()) << said;
    EXPECT_GE(std::min_element(named.begin(), named.end())->first, kTop - 1) << "rows above the block are named: " << said;
    int unnamed = kTop;
    while (unnamed < bmp.Height &&
           std::any_of(named.begin(), named.end(), [&](auto r) { return unnamed >= r.first && unnamed <= r.second; }))
      ++unnamed;
    EXPECT_EQ(unnamed, bmp.Height) << "a row between the block's top and the picture's end is not named: " << said;
    for (const auto& [from, to] : named) EXPECT_LT(to, bmp.Height) << "a row past the picture is named: " << said;
    const Layout layout = {Bands(0, 5), Solid(bmp.Height, 0x000000)};
    EXPECT_EQ(WrongRowsNotNamed(bmp, layout, named), 0) << "rows not named are wrong; said: " << said;
    std::vector<int> watchBounds;
    for (const QString& text : statuses_)
      if (const qsizetype at = text.indexOf(QStringLiteral("al massimo ")); text.contains(kWatchStatus) && at >= 0)
        watchBounds.push_back(text.mid(at + 11).section(QLatin1Char(' '), 0, 0).toInt());
    ASSERT_FALSE(watchBounds.empty()) << "the watch never said its bound";
    EXPECT_LT(*std::max_element(watchBounds.begin(), watchBounds.end()), TWholePageCapture::kWatchBoundMs / 1000)
        << "the watch took a whole bound of its own after the passes through the page";
    EXPECT_EQ(test::RunScript(*form_, "document.querySelectorAll('[style*=important], ravelo-mark').length").toInt(), 0)
        << "the page keeps the capture's changes";
  }
}

// A page with nothing scheduled or under way once its views are taken cannot change any more:
// it is captured whole without being watched for late content.
TEST_F(BandPages, APageWithNothingAtWorkIsNotWatched) {
  REQUIRE_DISPLAY();
  CaptureEachTime("plain.html", {Bands(0, 150)}, kSlowRuns);
  EXPECT_FALSE(StatusSaid(kWatchStatus)) << "a page with nothing at work was watched for late content";
}

// A page that asks its server again and again for news that never comes changes nothing: it
// is captured whole and nothing is said of it.
TEST_F(BandPages, APageThatPollsForNewsThatNeverComesIsCapturedWithoutAWarning) {
  REQUIRE_DISPLAY();
  CaptureEachTime("plain.html?poll=25000", {Bands(0, 150)}, kSlowRuns);
}

// Escape, pressed while a whole page is captured or while the capture waits for the page to
// load, stops the capture: nothing is handed back, no box is shown, the status line says the
// capture was stopped, and the page is put back as it was.
TEST_F(BandPages, EscapeStopsACapture) {
  REQUIRE_DISPLAY();
  // Presses Escape once a capture is under way.
  bool pressed = false;
  QTimer escape;
  QObject::connect(&escape, &QTimer::timeout, [&] {
    if (pressed || !form_->Capturing()) return;
    pressed = true;
    QWindow* window = form_->window()->windowHandle();
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  });
  escape.start(20);
  const auto stopped = [&] {
    ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage)) << "the capture did not end";
    ASSERT_TRUE(pressed) << "Escape was never pressed during the capture";
    EXPECT_FALSE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)))
        << "the stopped capture was handed back";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(form_->PnlMessaggiStato->text().trimmed(), "La cattura \u00E8 stata interrotta.");
    pressed = false;
  };
  {
    SCOPED_TRACE("while the capture takes the page");
    LoadDrawn("sections.html?via=image&serve=20000");
    stopped();
    EXPECT_TRUE(test::WaitUntil([&] {
      return test::RunScript(*form_, "document.querySelectorAll('[style*=important], ravelo-mark').length").toInt() == 0;
    })) << "the page keeps the capture's changes";
  }
  {
    SCOPED_TRACE("while the capture waits for the page");
    form_->EditS_URL->setEditText(server_->Url("plain.html?f=1&delay=20000"));
    ASSERT_TRUE(test::WaitFor(form_->WebBrowser, &QWebEngineView::loadStarted, [&] { form_->NavigateToTypedUrl(); }));
    stopped();
  }
}

// A page that moves itself half a second after the capture first scrolls it, to an anchor of its
// address or by a script scrolling a band into view, is captured whole, each view where it
// belongs.
class MovingPages : public BandPages, public ::testing::WithParamInterface<PageKind> {};

TEST_P(MovingPages, AreCapturedWhole) {
  REQUIRE_DISPLAY();
  after_ = [this] {
    EXPECT_EQ(test::RunScript(*form_, "window.moved").toInt(), 1) << "the page did not move itself during the capture";
  };
  CaptureEachTime(GetParam().page, {Bands(0, 300)}, kSlowRuns, 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovingPages,
                         ::testing::Values(PageKind{"ByAddress", "moving.html?by=address"},
                                           PageKind{"ByScript", "moving.html?by=script"}),
                         KindName);

// A page that moves itself back to one band whenever it is scrolled past 1500 pixels cannot be
// had whole: the picture is handed back, the message names the rows no view filled, and every
// other row, those above 1500 at least, is right.
TEST_F(BandPages, RowsAPageNeverLetsBeTakenAreNamed) {
  REQUIRE_DISPLAY();
  LoadDrawn("moving.html?by=script&after=0&always=1&past=1500&n=150");
  ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage)) << "the capture did not end";
  ASSERT_TRUE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)))
      << "nothing was handed back";
  const TBmpImage bmp = HandedBack(number_++);
  ASSERT_EQ(boxes_.size(), 1u) << "nothing was said of the rows missing";
  // "... le righe 421-1199, 1640-2999 mancano ...": the ranges named.
  const std::string& said = boxes_[0];
  const Ranges missing = RangesAfter(said, "e le righe ");
  ASSERT_FALSE(missing.empty()) << said;
  EXPECT_GE(missing.front().first, 1500) << "rows the page lets be taken are named missing: " << said;
  EXPECT_EQ(WrongRowsNotNamed(bmp, {Bands(0, 150)}, missing), 0) << "rows not named are wrong; said: " << said;
}

// 200 sections, each shown by a picture kept out of the document that a slow server sends 2 s
// after it is asked for: the engine loads a few at a time, so the last sections are shown long
// after the bound of the wait. The message names every row that may still change, the sections
// still grey below the last one shown included.
TEST_F(BandPages, EveryRowThatMayStillChangeAtTheBoundIsNamed) {
  REQUIRE_DISPLAY();
  LoadDrawn("sections.html?via=image&n=200&serve=2000");
  ASSERT_TRUE(test::WaitFor(form_.get(), &TFormQuembiMain::CaptureDone, [&] { form_->CapturePage(); }, 3 * test::kWaitMs))
      << "the capture did not end";
  ASSERT_TRUE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)))
      << "nothing was handed back";
  const TBmpImage bmp = HandedBack(number_++);
  ASSERT_EQ(boxes_.size(), 1u) << "nothing was said of the sections still to come";
  const std::string& said = boxes_[0];
  ASSERT_FALSE(RangesAfter(said, "di attesa nelle righe ").empty()) << "nothing was named still changing: " << said;
  EXPECT_EQ(WrongRowsNotNamed(bmp, {Bands(0, 2000)}, RangesAfter(said, "nelle righe ")), 0)
      << "rows not named are wrong; said: " << said;
}

// Pictures that take longer than a view may wait: the capture is handed back, and the message
// says which pictures were not there and in which rows.
TEST_F(BandPages, PicturesLaterThanTheBoundAreNamedWithTheirRows) {
  REQUIRE_DISPLAY();
  // Long enough that a second pass over the page does not see them either.
  LoadDrawn("lazy.html?rows=1&serve=" + QString::number(TWholePageCapture::kViewSettleMs * 2 + 20000));
  ASSERT_TRUE(Run(*form_, &TFormQuembiMain::CapturePage)) << "the capture did not end";
  ASSERT_TRUE(fs::exists(platform::HandBackFolder() + "/" + platform::HandBackFileName(number_)))
      << "nothing was handed back";
  ASSERT_EQ(boxes_.size(), 1u) << "nothing was said of the pictures not loaded";
  const std::string host = server_->Url("").mid(7).chopped(1).toStdString();
  EXPECT_NE(boxes_[0].find("le immagini da " + host + " non erano ancora caricate nelle righe 0-"), std::string::npos)
      << boxes_[0];
}

// Counts the wheel turns a widget is given past the application's own filters.
class WheelCount : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Wheel) ++seen;
    return false;
  }
  int seen = 0;
};

// Turns of the mouse wheel over the page while it is captured move nothing in the picture, and
// once no capture runs the same turns reach the page again, which is left as the user can
// scroll it.
TEST_F(BandPages, TheUsersWheelTurnsDuringACaptureLeaveThePictureRight) {
  REQUIRE_DISPLAY();
  // A turn comes as the user's do: to the window, over the middle of the page, for whatever
  // widget shows the page there when it is handled.
  const auto turn = [this](int direction) {
    QWidget* window = form_->window();
    const QPointF at = form_->WebBrowser->mapTo(window, form_->WebBrowser->rect().center());
    QCoreApplication::postEvent(window->windowHandle(),
                                new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120 * direction),
                                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  };
  QTimer wheel;
  int turns = 0;
  QObject::connect(&wheel, &QTimer::timeout, [&] { turn(++turns % 3 == 0 ? -1 : 1); });
  during_ = [&] { wheel.start(15); };
  CaptureEachTime("plain.html", {Bands(0, 150)}, kSlowRuns, 3);
  wheel.stop();
  EXPECT_GT(turns, 10) << "the wheel was hardly turned during the captures";
  // Whether the engine then scrolls by the turns is not the capture's doing: this engine can
  // leave a view's turns unanswered for good after one it was given while its page was busy
  // or replaced, and then holds back every later turn of that view. What the capture owns is
  // checked: nothing of it holds the turns back, and the page keeps its scrolling.
  WheelCount reached;
  QWidget* view = form_->WebBrowser->focusProxy() ? form_->WebBrowser->focusProxy() : form_->WebBrowser;
  view->installEventFilter(&reached);
  EXPECT_TRUE(test::WaitUntil([&] {
    turn(1);
    QCoreApplication::processEvents();
    return reached.seen > 0;
  })) << "the wheel turns after the captures never reached the page's view";
  view->removeEventFilter(&reached);
  EXPECT_TRUE(test::RunScript(*form_, R"((() => {
    const hidden = (e) => ["hidden", "clip"].includes(getComputedStyle(e).overflowY);
    const root = document.scrollingElement;
    return root.scrollHeight > innerHeight && !hidden(document.documentElement) && !hidden(document.body);
  })())").toBool())
      << "the captures left the page unable to scroll";
}

}  // namespace
}  // namespace ravelo
