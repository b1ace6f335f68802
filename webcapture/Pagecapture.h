#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include "imaging/Rawrgb.h"

// The whole-page capture put together from views of the page scrolled piece by piece: the
// browser draws only what its view shows, so a page taller or wider than the view is scrolled
// and each view copied into its place, in the view's device pixels. The picture is written
// straight into the BMP file that leaves the program (24 bits, bottom-up), so that a page of tens
// of thousands of rows is never held whole in memory.
namespace ravelo {

// The bytes a whole-page picture's file may take; a larger page is cut.
inline constexpr std::int64_t kMaxPageBytes = std::int64_t{1} << 30;

// What the page and the view tell of their sizes.
struct TPageMetrics {
  // The page's scroll size and the part of the view the page shows (the view without its
  // scroll bars), in CSS pixels.
  QSizeF Page;
  QSizeF Client;
  // Device pixels per CSS pixel: the page zoom times the screen's device-pixel ratio.
  double Scale = 1;
  // The whole view, scroll bars included, in device pixels: the size of a grabbed view.
  QSize View;
  // The mark the page paints at the top-left corner of the part it shows (CSS pixels): the
  // views are planned so that it lies over parts of the picture filled by earlier views.
  QSizeF Mark;
};

// Rows of a picture as ordered, disjoint and non-touching half-open ranges [from, to).
class TRowRanges {
 public:
  using Range = std::pair<int, int>;
  void Add(int from, int to);
  void Remove(int from, int to);
  // The rows of [from, to) that are in the set, and those that are not.
  TRowRanges Within(int from, int to) const;
  TRowRanges Gaps(int from, int to) const;
  bool Empty() const { return ranges_.empty(); }
  const std::vector<Range>& Ranges() const { return ranges_; }

 private:
  std::vector<Range> ranges_;
};

// Builds the picture of a page from views taken at the scroll positions it asks for. Each
// view fills only rows and columns no earlier view filled, so a view may overlap the one
// before it (by more than the page's mark); the place of a view is taken from where the page
// says it really scrolled, which may differ from where it was asked to scroll (the end of the
// page, a zoom that snaps the position to device pixels). The stitcher knows which rows views
// filled: rows that no view filled (the page moved itself under a view) and rows that changed
// after their view was taken are taken again when asked (Retake), and named when they cannot
// be. The scroll bars are not copied from the views: the picture gets one bar along its whole
// height (and width), made from the first view's bar. The views are copied into the file on a
// thread of their own, in the order placed, while the browser scrolls on.
class TPageStitcher {
 public:
  // The picture is written into `file`, an open descriptor the caller keeps, emptied first.
  // maxBytes and maxPixels bound the picture's file; beyond them the page is cut.
  TPageStitcher(int file, const TPageMetrics& metrics, std::int64_t maxBytes = kMaxPageBytes,
                std::int64_t maxPixels = kMaxFilePixels);
  ~TPageStitcher();
  TPageStitcher(const TPageStitcher&) = delete;
  TPageStitcher& operator=(const TPageStitcher&) = delete;

  // The picture's size, scroll bars included; false when its file cannot be sized.
  QSize Size() const { return size_; }
  bool Valid() const { return valid_; }
  // True when the page is larger than the memory budget and only its first part is captured.
  bool Cut() const { return cut_; }
  // The scroll position (CSS pixels) of the next view, none when the rows asked for are filled.
  std::optional<QPointF> NextScroll() const;
  // True when a view scrolled to `scroll` shows the page's last rows (where its footers are).
  bool ReachesBottom(QPointF scroll) const;
  // True when the page's mark, in a view scrolled to `scrolled`, lies outside what that view
  // fills: the view may be placed with its mark.
  bool MarkOverFilled(QPointF scrolled) const;
  // True when a view scrolled to `scroll` fills rows that follow on what is filled, with none
  // left between.
  bool FollowsOn(QPointF scroll) const;
  // Places a view of the page scrolled to `scrolled` (CSS pixels, as the page reports it).
  // The last `refreshRows` rows of its visible part replace what earlier views filled there
  // (a footer that the page shows at its end). `pageEnd`: the view shows the page's end, which
  // may come before the planned end; the picture ends with it.
  void Place(const QImage& view, QPointF scrolled, int refreshRows = 0, bool pageEnd = false);
  // The view planned at `planned` (NextScroll) cannot be had: its rows stay unfilled.
  void Skip(QPointF planned);
  // The page changed in rows [from, to) (device pixels): what views filled there is old.
  void Changed(int from, int to);
  // The views that follow fill their rows only from `top` device rows below their top, the
  // first view of the page excepted, and down to `bottom` rows above their bottom, the last
  // view excepted: what a page reveals as it comes into the view is shown once it is well
  // inside, and what it moves away as it leaves the view is gone from the rows taken.
  void HoldBackEdges(int top, int bottom);
  // Plans views again over the rows no view filled or that changed since; false when there
  // are none.
  bool Retake();
  // The rows of the picture that no view filled, and those that changed after their view was
  // taken and were not taken again.
  TRowRanges Unfilled() const;
  TRowRanges Stale() const;
  // True when the page stopped scrolling before the planned picture was filled: it is shorter
  // than it said, and the picture ends early.
  bool EndedEarly() const { return endedEarly_; }
  // Finishes the picture's file with its scroll bars and its header; false when the file could
  // not be written. Nothing is placed afterwards.
  bool Finish();
  // Why the file could not be sized or written (an errno), 0 when it could.
  int Error() const { return error_; }

 private:
  int ToDevice(double css) const;
  // A CSS position at least `before` CSS pixels before the device row or column given.
  double ToCss(int device, double before) const;
  // The row of views that a view at device row oy starts; false when it fills nothing.
  bool StartBand(int oy, bool pageEnd);
  // A view of the band reached columnTo: the band ends once all columns are reached.
  void EndView(int columnTo);
  void WriteHeader();
  // Where picture row y (top-down) starts in the file.
  std::int64_t Row(int y) const { return kHeaderBytes + (std::int64_t{size_.height()} - 1 - y) * stride_; }
  void WriteAt(std::int64_t offset, const char* bytes, std::size_t size);
  // Copies `rect` of the opaque 32-bit picture `from` to `to` in the picture.
  void Copy(const QImage& from, const QRect& rect, QPoint to);
  // The picture's last `rows` rows (the first in the file) leave it.
  void DropRows(std::int64_t rows);
  // Runs job on a thread of its own once the jobs before it are done.
  void Later(std::function<void()> job);
  void AwaitJobs();
  void DrawScrollBars();

  static constexpr int kHeaderBytes = 54;
  // Jobs that may wait behind the one running; Place waits beyond them.
  static constexpr std::size_t kMaxWaitingJobs = 2;

  double scale_ = 1;  // device pixels per CSS pixel
  // In device pixels: the view's page part, its bars, the captured page part, the whole page.
  QSize client_, bars_, part_, page_;
  // The page's mark in CSS pixels.
  QSizeF mark_;
  QSize size_;
  bool cut_ = false;
  std::int64_t stride_ = 0;
  // The picture's file was sized; it is written only by the jobs until they are done. A write
  // that failed fails the picture.
  bool valid_ = false;
  int file_ = -1;
  std::atomic<int> error_{0};  // why the file could not be written (errno), 0 while it can
  // The jobs not known to be done, oldest first.
  std::deque<std::shared_future<void>> jobs_;
  // The first view: the source of the scroll bars.
  QImage first_;
  // The rows whose every column views filled, and filled rows that changed afterwards.
  TRowRanges filled_, changed_;
  // The ranges of rows the views are to fill: the whole picture, then what is taken again.
  std::deque<TRowRanges::Range> todo_;
  bool retaking_ = false;
  // The next row to fill in the first range; the picture's rows (fewer when the page ended
  // early).
  int cursor_ = 0;
  int end_ = 0;
  // The row of views under way: the rows it fills, the columns filled so far, the rows every
  // view of it showed, whether its views filled every column, whether it shows the page's end.
  int rowFrom_ = 0, rowTo_ = 0;
  int filledColumns_ = 0;
  int bandTop_ = 0, bandBottom_ = 0;
  bool bandWhole_ = true;
  bool bandEndsPage_ = false;
  bool endedEarly_ = false;
  int holdBackTop_ = 0, holdBack_ = 0;
};

}  // namespace ravelo
