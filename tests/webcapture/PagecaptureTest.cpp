#include "webcapture/Pagecapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "imaging/Bmpfile.h"

namespace ravelo {
namespace {

// A scratch file a stitcher writes its picture into.
class PictureFile {
 public:
  int Descriptor() const { return ::fileno(file_.get()); }
  QImage Picture() const {
    std::string bytes;
    char piece[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(Descriptor(), piece, sizeof piece, at);
      if (n <= 0) break;
      bytes.append(piece, static_cast<std::size_t>(n));
      at += n;
    }
    return BmpToImage(DecodeBmp(bytes));
  }

 private:
  std::unique_ptr<FILE, int (*)(FILE*)> file_{std::tmpfile(), &std::fclose};
};

// The picture of a stitcher writing into `file`, once finished.
QImage Finished(TPageStitcher& stitcher, const PictureFile& file) {
  EXPECT_TRUE(stitcher.Finish());
  return file.Picture();
}

TEST(PageCapture, PictureIsThePageInDevicePixelsWithTheViewsBarsOrCutToTheBudget) {
  struct Case {
    TPageMetrics metrics;
    std::int64_t maxBytes;
    QSize size;
    bool cut;
  };
  const Case cases[] = {
      // A page within the view: the view's size.
      {{{600, 300}, {785, 400}, 1, {800, 400}, {}}, kMaxPageBytes, {800, 400}, false},
      // A vertical bar beside 3000 rows.
      {{{785, 3000}, {785, 400}, 1, {800, 400}, {}}, kMaxPageBytes, {800, 3000}, false},
      // Twice the CSS pixels at a device-pixel ratio of 2.
      {{{785, 3000}, {785, 400}, 2, {1600, 800}, {}}, kMaxPageBytes, {1600, 6000}, false},
      // Zoomed to 130 %: the client 400.5 CSS pixels high is 521 device rows (rounded once).
      {{{600, 3000}, {600, 400.5}, 1.3, {800, 521}, {}}, kMaxPageBytes, {800, 3900}, false},
      // Wider than the view as well: bars on both sides.
      {{{1000, 900}, {785, 385}, 1, {800, 400}, {}}, kMaxPageBytes, {1015, 915}, false},
      // 40,000 rows are far within the budget.
      {{{1585, 40000}, {1585, 939}, 1, {1600, 939}, {}}, kMaxPageBytes, {1600, 40000}, false},
      // Beyond the budget: as many rows as it holds, header included.
      {{{785, 20000}, {785, 400}, 1, {800, 400}, {}}, 54 + 2400 * 1000, {800, 1000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metrics.Page.height() * c.metrics.Scale);
    PictureFile file;
    TPageStitcher stitcher(file.Descriptor(), c.metrics, c.maxBytes);
    EXPECT_EQ(stitcher.Size(), c.size);
    EXPECT_EQ(stitcher.Cut(), c.cut);
    EXPECT_LE(54 + std::int64_t{(stitcher.Size().width() * 3 + 3) / 4 * 4} * stitcher.Size().height(), c.maxBytes);
  }
}

// A page of `page` device pixels in which pixel (x, y) is rgb(x % 256, y % 256, y / 256 % 256),
// seen through a browser that snaps scroll positions to device pixels, stops at the page's end
// and draws its bar (red, with a blue thumb where the view is) beside each view.
struct FakeBrowser {
  QSize page, client;
  int bar;
  double scale;

  QPointF ScrollTo(QPointF css) const {
    const auto snap = [&](double to, int max) {
      return std::clamp(static_cast<int>(std::lround(to * scale)), 0, max) / scale;
    };
    return {snap(css.x(), page.width() - client.width()), snap(css.y(), page.height() - client.height())};
  }
  QImage View(QPointF at) const {
    const QPoint o(static_cast<int>(std::lround(at.x() * scale)), static_cast<int>(std::lround(at.y() * scale)));
    QImage view(client + QSize(bar, 0), QImage::Format_RGB32);
    view.fill(Qt::red);
    for (int y = 0; y < client.height(); ++y) {
      for (int x = 0; x < client.width(); ++x) view.setPixel(x, y, Pixel(o.x() + x, o.y() + y));
      if (y * page.height() / client.height() >= o.y() &&
          y * page.height() / client.height() < o.y() + client.height())
        for (int x = client.width(); x < view.width(); ++x) view.setPixel(x, y, qRgb(0, 0, 255));
    }
    return view;
  }
  static QRgb Pixel(int x, int y) { return qRgb(x % 256, y % 256, y / 256 % 256); }
};

// The picture stitched from the views the browser shows, each view handed over in `format`.
QImage Stitched(const FakeBrowser& b, QImage::Format format = QImage::Format_RGB32) {
  const TPageMetrics metrics{QSizeF(b.page) / b.scale, QSizeF(b.client) / b.scale, b.scale,
                             b.client + QSize(b.bar, 0), {}};
  PictureFile file;
  TPageStitcher stitcher(file.Descriptor(), metrics);
  int views = 0;
  while (const auto next = stitcher.NextScroll()) {
    if (++views > 100) {
      ADD_FAILURE() << "the stitcher does not end";
      return {};
    }
    const QPointF at = b.ScrollTo(*next);
    stitcher.Place(b.View(at).convertToFormat(format), at);
  }
  return Finished(stitcher, file);
}

TEST(PageCapture, ViewsStitchIntoEveryPixelOnceWithOneBarAlongThePage) {
  // Device-pixel ratios and zooms whose CSS positions fall between device rows, pages that
  // end within a view, and a page wider than the view.
  const FakeBrowser browsers[] = {
      {{40, 250}, {40, 60}, 4, 1.0},
      {{40, 1000}, {40, 97}, 4, 1.3},
      {{40, 999}, {40, 100}, 4, 2.0},
      {{40, 777}, {40, 61}, 3, 1.75},
      {{130, 300}, {50, 60}, 4, 1.1},
  };
  for (const FakeBrowser& b : browsers) {
    SCOPED_TRACE(b.scale);
    const QImage picture = Stitched(b);
    ASSERT_EQ(picture.size(), b.page + QSize(b.bar, 0));
    for (int y = 0; y < b.page.height(); ++y) {
      for (int x = 0; x < b.page.width(); ++x)
        ASSERT_EQ(picture.pixel(x, y), FakeBrowser::Pixel(x, y)) << x << "," << y;
      // The bar: the first view's ends, its track (red) between them, no thumb copies.
      const bool end = y < b.bar || y >= b.page.height() - b.bar;
      if (!end) {
        ASSERT_EQ(picture.pixel(b.page.width() + 1, y), qRgb(255, 0, 0)) << y;
      }
    }
  }
}

// A page wider than the view gets a bar along its width as well: the view's bottom bar with its
// two ends kept, its track between them, and the corner where the two bars meet.
TEST(PageCapture, ABarAlongTheWidthKeepsTheViewsEndsAndTrack) {
  constexpr int kBar = 4;
  const QSize page(130, 90), client(50, 60);
  const TPageMetrics metrics{QSizeF(page), QSizeF(client), 1, client + QSize(kBar, kBar), {}};
  PictureFile file;
  TPageStitcher stitcher(file.Descriptor(), metrics);
  const auto bar = [](int x, int y) { return qRgb(x, 100 + y, 200); };
  int views = 0;
  while (const auto next = stitcher.NextScroll()) {
    ASSERT_LT(++views, 100);
    const QPoint at(std::min(static_cast<int>(next->x()), page.width() - client.width()),
                    std::min(static_cast<int>(next->y()), page.height() - client.height()));
    QImage view(client + QSize(kBar, kBar), QImage::Format_RGB32);
    for (int y = 0; y < view.height(); ++y)
      for (int x = 0; x < view.width(); ++x)
        view.setPixel(x, y, x < client.width() && y < client.height() ? FakeBrowser::Pixel(at.x() + x, at.y() + y)
                                                                      : bar(x, y));
    stitcher.Place(view, at);
  }
  const QImage picture = Finished(stitcher, file);
  ASSERT_EQ(picture.size(), page + QSize(kBar, kBar));
  for (int y = 0; y < kBar; ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int from = x < kBar ? x
                       : x >= page.width() ? client.width() + x - page.width()
                       : x >= page.width() - kBar ? x - page.width() + client.width()
                                                  : client.width() - kBar - 1;
      ASSERT_EQ(picture.pixel(x, page.height() + y), bar(from, client.height() + y)) << x << "," << y;
    }
}

TEST(PageCapture, ViewsOfAnyFormatGiveTheirColours) {
  const FakeBrowser browser{{40, 250}, {40, 60}, 4, 1.3};
  const QImage expected = Stitched(browser);
  for (const QImage::Format format :
       {QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBX8888, QImage::Format_BGR888}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Stitched(browser, format), expected);
  }
}

// The views are copied on a thread of the stitcher's own: one that goes while they are on
// their way (a cancelled capture) lets them finish before its picture's memory goes.
TEST(PageCapture, AStitcherDroppedBeforeItsPictureIsTakenLetsItsCopiesFinish) {
  for (int round = 0; round < 20; ++round) {
    PictureFile file;
    TPageStitcher stitcher(file.Descriptor(), {{400, 20000}, {400, 500}, 1, {400, 500}, {}});
    QImage view(400, 500, QImage::Format_RGB32);
    view.fill(Qt::green);
    for (int i = 0; i < 5; ++i) stitcher.Place(view, *stitcher.NextScroll());
  }
}

// The views are planned so that the page's mark at each view's corner lies over what earlier
// views filled (in every view but the first), and the footer rows a view of the page's end
// shows replace what earlier views left there, across its width.
TEST(PageCapture, TheMarkLiesOverFilledPartsAndTheEndsFooterRowsAreItsOwn) {
  constexpr int kFooter = 7;
  const FakeBrowser b{{200, 300}, {80, 60}, 4, 1.3};
  const TPageMetrics metrics{QSizeF(b.page) / b.scale, QSizeF(b.client) / b.scale, b.scale, b.client + QSize(b.bar, 0),
                             QSizeF(10, 3)};
  PictureFile file;
  TPageStitcher stitcher(file.Descriptor(), metrics);
  int views = 0;
  while (const auto next = stitcher.NextScroll()) {
    ASSERT_LT(++views, 200);
    const QPointF at = b.ScrollTo(*next);
    EXPECT_EQ(stitcher.MarkOverFilled(at), views > 1) << at.x() << "," << at.y();
    QImage view = b.View(at);
    const bool last = stitcher.ReachesBottom(*next);
    if (last)
      for (int y = b.client.height() - kFooter; y < b.client.height(); ++y)
        for (int x = 0; x < b.client.width(); ++x) view.setPixel(x, y, qRgb(255, 0, 255));
    stitcher.Place(view, at, last ? kFooter : 0);
  }
  const QImage picture = Finished(stitcher, file);
  ASSERT_EQ(picture.size(), b.page + QSize(b.bar, 0));
  for (int y = 0; y < b.page.height(); ++y)
    for (int x = 0; x < b.page.width(); ++x)
      ASSERT_EQ(picture.pixel(x, y), y >= b.page.height() - kFooter ? qRgb(255, 0, 255) : FakeBrowser::Pixel(x, y))
          << x << "," << y;
}

// A page that reacts to being scrolled is taken from the middle of each view: the rows near a
// view's top (what leaves it) and bottom (what comes in) are taken from the views before and
// after, the page's own first and last rows excepted. Each view here shows its edges grey.
TEST(PageCapture, ViewsHeldBackAtTheirEdgesGiveOnlyTheirMiddle) {
  constexpr int kTop = 9, kBottom = 15;
  for (const FakeBrowser& b : {FakeBrowser{{40, 700}, {40, 80}, 4, 1.0}, FakeBrowser{{40, 640}, {40, 71}, 4, 1.5}}) {
    SCOPED_TRACE(b.scale);
    const TPageMetrics metrics{QSizeF(b.page) / b.scale, QSizeF(b.client) / b.scale, b.scale,
                               b.client + QSize(b.bar, 0), QSizeF(12, 3)};
    PictureFile file;
    TPageStitcher stitcher(file.Descriptor(), metrics);
    stitcher.HoldBackEdges(kTop, kBottom);
    int views = 0;
    while (const auto next = stitcher.NextScroll()) {
      ASSERT_LT(++views, 100);
      const QPointF at = b.ScrollTo(*next);
      EXPECT_TRUE(stitcher.MarkOverFilled(at) || at.y() == 0) << at.y();
      const int top = static_cast<int>(std::lround(at.y() * b.scale));
      QImage view = b.View(at);
      for (int y = 0; y < b.client.height(); ++y)
        if ((y < kTop && top > 0) || (y >= b.client.height() - kBottom && top + b.client.height() < b.page.height()))
          for (int x = 0; x < b.client.width(); ++x) view.setPixel(x, y, qRgb(128, 128, 128));
      stitcher.Place(view, at);
    }
    const QImage picture = Finished(stitcher, file);
    ASSERT_EQ(picture.size(), b.page + QSize(b.bar, 0));
    for (int y = 0; y < b.page.height(); ++y)
      for (int x = 0; x < b.page.width(); ++x) ASSERT_EQ(picture.pixel(x, y), FakeBrowser::Pixel(x, y)) << x << "," << y;
  }
}

TEST(PageCapture, APageThatEndsBeforeItSaidEndsThePicture) {
  const TPageMetrics metrics{{40, 500}, {40, 100}, 1, {44, 100}, {}};
  PictureFile file;
  TPageStitcher stitcher(file.Descriptor(), metrics);
  const FakeBrowser browser{{40, 230}, {40, 100}, 4, 1};
  int views = 0;
  while (const auto next = stitcher.NextScroll()) {
    ASSERT_LT(++views, 100);
    const QPointF at = browser.ScrollTo(*next);
    stitcher.Place(browser.View(at), at);
  }
  EXPECT_EQ(Finished(stitcher, file).size(), QSize(44, 230));
  EXPECT_TRUE(stitcher.EndedEarly());
}

TEST(RowRanges, AddsJoinsRemovesAndFindsGaps) {
  using Ranges = std::vector<TRowRanges::Range>;
  TRowRanges rows;
  rows.Add(10, 20);
  rows.Add(30, 40);
  rows.Add(20, 25);  // touches: joined
  rows.Add(5, 5);    // empty: nothing
  EXPECT_EQ(rows.Ranges(), (Ranges{{10, 25}, {30, 40}}));
  rows.Add(24, 31);  // bridges both
  EXPECT_EQ(rows.Ranges(), (Ranges{{10, 40}}));
  rows.Remove(15, 18);
  rows.Remove(38, 50);
  EXPECT_EQ(rows.Ranges(), (Ranges{{10, 15}, {18, 38}}));
  EXPECT_EQ(rows.Gaps(0, 45).Ranges(), (Ranges{{0, 10}, {15, 18}, {38, 45}}));
  EXPECT_EQ(rows.Within(12, 20).Ranges(), (Ranges{{12, 15}, {18, 20}}));
  EXPECT_TRUE(rows.Gaps(11, 14).Empty());
}

// A page that moves itself under the capture: the browser puts some views elsewhere than
// asked. What no view filled is known, taken again, and the picture comes out whole; what
// cannot be taken again is named, never left black in silence.
TEST(PageCapture, RowsNoViewFilledAreTakenAgainOrNamed) {
  const FakeBrowser b{{40, 1000}, {40, 97}, 4, 1.3};
  const TPageMetrics metrics{QSizeF(b.page) / b.scale, QSizeF(b.client) / b.scale, b.scale, b.client + QSize(b.bar, 0),
                             QSizeF(10, 3)};
  for (const bool retake : {true, false}) {
    SCOPED_TRACE(retake ? "taken again" : "not taken again");
    PictureFile file;
  TPageStitcher stitcher(file.Descriptor(), metrics);
    int views = 0;
    // The third view lands further down (a jump to an anchor), the fifth one a little above
    // where it was asked for, the seventh cannot be had at all.
    while (const auto next = stitcher.NextScroll()) {
      ASSERT_LT(++views, 100);
      if (views == 7) {
        stitcher.Skip(*next);
        continue;
      }
      const QPointF at = b.ScrollTo(views == 3 ? *next + QPointF(0, 300) : views == 5 ? *next - QPointF(0, 30) : *next);
      stitcher.Place(b.View(at), at);
    }
    EXPECT_FALSE(stitcher.Unfilled().Empty());
    if (retake) {
      ASSERT_TRUE(stitcher.Retake());
      while (const auto next = stitcher.NextScroll()) {
        ASSERT_LT(++views, 200);
        const QPointF at = b.ScrollTo(*next);
        stitcher.Place(b.View(at), at);
      }
      EXPECT_FALSE(stitcher.Retake());
    }
    const TRowRanges unfilled = stitcher.Unfilled();
    const QImage picture = Finished(stitcher, file);
    ASSERT_EQ(picture.size(), b.page + QSize(b.bar, 0)) << "the picture ended early";
    EXPECT_EQ(unfilled.Empty(), retake);
    for (int y = 0; y < b.page.height(); ++y) {
      const bool named = !unfilled.Within(y, y + 1).Empty();
      if (named) {
        ASSERT_EQ(picture.pixel(5, y), qRgb(0, 0, 0)) << "row " << y << " is named but was filled";
      } else {
        ASSERT_EQ(picture.pixel(5, y), FakeBrowser::Pixel(5, y)) << "row " << y;
      }
    }
  }
}

// Rows that change after their view was taken are old: taken again they are new, and rows that
// changed again afterwards are named as old.
TEST(PageCapture, RowsThatChangedAfterTheirViewAreTakenAgainOrNamed) {
  const FakeBrowser b{{40, 600}, {40, 100}, 4, 1.0};
  const TPageMetrics metrics{QSizeF(b.page), QSizeF(b.client), 1, b.client + QSize(b.bar, 0), QSizeF(10, 3)};
  PictureFile file;
  TPageStitcher stitcher(file.Descriptor(), metrics);
  QImage grey = b.View({});
  grey.fill(qRgb(128, 128, 128));
  // The first pass sees grey placeholders where the page fills in later.
  while (const auto next = stitcher.NextScroll()) stitcher.Place(grey, b.ScrollTo(*next));
  EXPECT_TRUE(stitcher.Unfilled().Empty());
  stitcher.Changed(150, 260);
  stitcher.Changed(590, 700);  // partly beyond the page
  EXPECT_EQ(stitcher.Stale().Ranges(), (std::vector<TRowRanges::Range>{{150, 260}, {590, 600}}));
  ASSERT_TRUE(stitcher.Retake());
  int views = 0;
  while (const auto next = stitcher.NextScroll()) {
    ASSERT_LT(++views, 20);
    const QPointF at = b.ScrollTo(*next);
    EXPECT_TRUE(stitcher.MarkOverFilled(at)) << "the mark would be copied into the rows taken again";
    stitcher.Place(b.View(at), at);
  }
  EXPECT_LE(views, 3) << "more views than the changed rows need";
  stitcher.Changed(200, 210);
  const TRowRanges stale = stitcher.Stale();
  const QImage picture = Finished(stitcher, file);
  EXPECT_EQ(stale.Ranges(), (std::vector<TRowRanges::Range>{{200, 210}}));
  for (int y = 0; y < b.page.height(); ++y) {
    const bool taken = (y >= 150 && y < 260) || y >= 590;
    ASSERT_EQ(picture.pixel(5, y), taken ? FakeBrowser::Pixel(5, y) : qRgb(128, 128, 128)) << "row " << y;
  }
}

}  // namespace
}  // namespace ravelo
