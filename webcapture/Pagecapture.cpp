#include "webcapture/Pagecapture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "imaging/Bmpfile.h"

namespace ravelo {
namespace {

// Row y of the opaque 32-bit picture `from`, its columns [x, x + width), as BGR into bgr; what
// lies outside the picture is left as it is.
void ToBgr(const QImage& from, int x, int y, int width, char* bgr) {
  if (y < 0 || y >= from.height()) return;
  const int first = std::max(0, x), last = std::min(from.width(), x + width);
  const auto* line = reinterpret_cast<const QRgb*>(from.constScanLine(y));
  char* out = bgr + std::int64_t{first - x} * 3;
  for (int i = first; i < last; ++i, out += 3) {
    out[0] = static_cast<char>(qBlue(line[i]));
    out[1] = static_cast<char>(qGreen(line[i]));
    out[2] = static_cast<char>(qRed(line[i]));
  }
}

}  // namespace

void TRowRanges::Add(int from, int to) {
  if (to <= from) return;
  // The ranges that touch [from, to) are merged into it.
  auto first = std::lower_bound(ranges_.begin(), ranges_.end(), from,
                                [](const Range& r, int row) { return r.second < row; });
  auto last = first;
  while (last != ranges_.end() && last->first <= to) {
    from = std::min(from, last->first);
    to = std::max(to, last->second);
    ++last;
  }
  ranges_.insert(ranges_.erase(first, last), Range(from, to));
}

void TRowRanges::Remove(int from, int to) {
  if (to <= from) return;
  std::vector<Range> kept;
  kept.reserve(ranges_.size() + 1);
  for (const Range& r : ranges_) {
    if (r.second <= from || r.first >= to) {
      kept.push_back(r);
      continue;
    }
    if (r.first < from) kept.emplace_back(r.first, from);
    if (r.second > to) kept.emplace_back(to, r.second);
  }
  ranges_ = std::move(kept);
}

TRowRanges TRowRanges::Within(int from, int to) const {
  TRowRanges within;
  for (const Range& r : ranges_)
    if (std::max(r.first, from) < std::min(r.second, to))
      within.ranges_.emplace_back(std::max(r.first, from), std::min(r.second, to));
  return within;
}

TRowRanges TRowRanges::Gaps(int from, int to) const {
  TRowRanges gaps;
  gaps.Add(from, to);
  for (const Range& r : ranges_) gaps.Remove(r.first, r.second);
  return gaps;
}

TPageStitcher::TPageStitcher(int file, const TPageMetrics& metrics, std::int64_t maxBytes, std::int64_t maxPixels)
    : scale_(metrics.Scale > 0 ? metrics.Scale : 1), mark_(metrics.Mark), file_(file) {
  const QSize view(std::max(1, metrics.View.width()), std::max(1, metrics.View.height()));
  client_ = QSize(std::clamp(ToDevice(metrics.Client.width()), 1, view.width()),
                  std::clamp(ToDevice(metrics.Client.height()), 1, view.height()));
  bars_ = view - client_;
  const QSize page(std::max(client_.width(), ToDevice(metrics.Page.width())),
                   std::max(client_.height(), ToDevice(metrics.Page.height())));
  page_ = page;
  const auto strideOf = [](std::int64_t width) { return (width * 3 + 3) / 4 * 4; };
  const std::int64_t pixelBytes = std::max<std::int64_t>(1, maxBytes - kHeaderBytes);
  const std::int64_t widest = std::min(pixelBytes / 3 - 3, maxPixels) - bars_.width();
  const std::int64_t width = std::clamp<std::int64_t>(widest, 1, page.width());
  const std::int64_t stride = strideOf(width + bars_.width());
  const std::int64_t rows = std::min(pixelBytes / stride, maxPixels / (width + bars_.width())) - bars_.height();
  const std::int64_t height = std::clamp<std::int64_t>(rows, 1, page.height());
  part_ = QSize(static_cast<int>(width), static_cast<int>(height));
  cut_ = part_ != page;
  size_ = part_ + bars_;
  stride_ = stride;
  end_ = part_.height();
  todo_.emplace_back(0, end_);
  // Rows that no view fills read as zero bytes: black.
  valid_ = file_ >= 0 && ::ftruncate(file_, 0) == 0 && ::ftruncate(file_, kHeaderBytes + stride_ * size_.height()) == 0;
  if (!valid_) error_ = file_ >= 0 ? errno : EBADF;
}

TPageStitcher::~TPageStitcher() { AwaitJobs(); }

void TPageStitcher::Later(std::function<void()> job) {
  // The views waiting to be copied are held in memory, beside the picture: a few at most.
  while (jobs_.size() > kMaxWaitingJobs) {
    jobs_.front().get();
    jobs_.pop_front();
  }
  std::shared_future<void> before = jobs_.empty() ? std::shared_future<void>() : jobs_.back();
  try {
    // A job's state lives as long as its future: it lets go of the view it copied and of
    // the job before it once done, so that no chain of views is kept.
    jobs_.push_back(std::async(std::launch::async, [before, job]() mutable {
                      if (before.valid()) std::exchange(before, {}).get();
                      std::exchange(job, nullptr)();
                    }).share());
  } catch (const std::system_error&) {
    // No thread to be had: the job is done here, after those before it.
    AwaitJobs();
    job();
  }
}

void TPageStitcher::AwaitJobs() {
  for (const std::shared_future<void>& job : jobs_) job.get();
  jobs_.clear();
}

int TPageStitcher::ToDevice(double css) const { return static_cast<int>(std::lround(css * scale_)); }

// A CSS position a little more than `before` before the device row or column given: the view
// scrolled there starts before it, whatever the browser's rounding, and so leaves no gap, and
// the mark at its corner lies over what is filled.
double TPageStitcher::ToCss(int device, double before) const {
  return std::max(0.0, std::floor(device / scale_) - 1 - std::ceil(before));
}

void TPageStitcher::HoldBackEdges(int top, int bottom) {
  // A view still fills at least half its rows.
  holdBack_ = std::clamp(bottom, 0, client_.height() / 2);
  holdBackTop_ = std::clamp(top, 0, client_.height() / 2 - holdBack_);
}

std::optional<QPointF> TPageStitcher::NextScroll() const {
  if (todo_.empty() || !valid_) return std::nullopt;
  const double above = mark_.height() + holdBackTop_ / scale_;
  if (filledColumns_ > 0) return QPointF(ToCss(filledColumns_, mark_.width()), ToCss(rowFrom_, above));
  return QPointF(0, ToCss(cursor_, above));
}

bool TPageStitcher::ReachesBottom(QPointF scroll) const {
  return ToDevice(scroll.y()) + client_.height() >= page_.height();
}

bool TPageStitcher::FollowsOn(QPointF scroll) const {
  const int top = ToDevice(scroll.y()), from = filledColumns_ > 0 ? rowFrom_ : cursor_;
  const bool last = top + client_.height() >= page_.height();
  return top <= from && top + (last ? client_.height() : client_.height() - holdBack_) > from;
}

bool TPageStitcher::MarkOverFilled(QPointF scrolled) const {
  const int left = ToDevice(scrolled.x()), top = ToDevice(scrolled.y());
  const int right = left + static_cast<int>(std::ceil(mark_.width() * scale_)) + 1;
  const int bottom = top + static_cast<int>(std::ceil(mark_.height() * scale_)) + 1;
  // What the view fills starts at its corner or below and right of it.
  const int fillTop = std::max(filledColumns_ > 0 ? rowFrom_ : cursor_, top);
  const int fillLeft = std::max(filledColumns_, left);
  return bottom <= fillTop || right <= fillLeft;
}

void TPageStitcher::WriteAt(std::int64_t offset, const char* bytes, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t n = ::pwrite(file_, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      return;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

void TPageStitcher::Copy(const QImage& from, const QRect& rect, QPoint to) {
  const QRect source = rect.intersected(from.rect());
  if (source.isEmpty()) return;
  to += source.topLeft() - rect.topLeft();
  std::string row(static_cast<std::size_t>(source.width()) * 3, '\0');
  for (int y = 0; y < source.height(); ++y) {
    ToBgr(from, source.x(), source.y() + y, source.width(), row.data());
    WriteAt(Row(to.y() + y) + std::int64_t{to.x()} * 3, row.data(), row.size());
  }
}

bool TPageStitcher::StartBand(int oy, bool pageEnd) {
  rowFrom_ = cursor_;
  const bool last = pageEnd || oy + client_.height() >= page_.height();
  const int rows = last ? client_.height() : client_.height() - holdBack_;
  rowTo_ = std::min(todo_.front().second, oy + rows);
  bandTop_ = rowFrom_;
  bandBottom_ = rowTo_;
  bandWhole_ = true;
  bandEndsPage_ = pageEnd && !retaking_;
  if (rowTo_ > rowFrom_) return true;
  if (retaking_) {
    // The page no longer reaches down to these rows: they stay as they are.
    todo_.pop_front();
    if (!todo_.empty()) cursor_ = todo_.front().first;
  } else {
    // The page did not scroll on: it is shorter than it said.
    end_ = cursor_;
    todo_.clear();
  }
  return false;
}

void TPageStitcher::EndView(int columnTo) {
  filledColumns_ = columnTo > filledColumns_ ? columnTo : part_.width();
  if (filledColumns_ < part_.width()) return;
  filledColumns_ = 0;
  if (bandWhole_ && bandTop_ < bandBottom_) {
    filled_.Add(bandTop_, bandBottom_);
    changed_.Remove(bandTop_, bandBottom_);
  }
  cursor_ = rowTo_;
  if (bandEndsPage_) {
    // The page ends with this view: the picture ends with it.
    end_ = std::min(end_, rowTo_);
    todo_.clear();
    return;
  }
  while (!todo_.empty() && cursor_ >= todo_.front().second) {
    todo_.pop_front();
    if (!todo_.empty()) cursor_ = todo_.front().first;
  }
}

void TPageStitcher::Place(const QImage& shown, QPointF scrolled, int refreshRows, bool pageEnd) {
  if (todo_.empty() || !valid_) return;
  // Views are opaque: their 32-bit formats are copied as they are.
  const bool rgb32 = shown.format() == QImage::Format_RGB32 || shown.format() == QImage::Format_ARGB32 ||
                     shown.format() == QImage::Format_ARGB32_Premultiplied;
  const QImage view = rgb32 ? shown : shown.convertToFormat(QImage::Format_RGB32);
  if (first_.isNull()) first_ = view;
  const int ox = ToDevice(scrolled.x());
  const int oy = ToDevice(scrolled.y());
  if (filledColumns_ == 0 && !StartBand(oy, pageEnd)) return;
  const int columnTo = std::min(part_.width(), ox + client_.width());
  const QRect target(QPoint(std::max(filledColumns_, ox), std::max(rowFrom_, oy)),
                     QPoint(columnTo - 1, std::min(rowTo_, oy + client_.height()) - 1));
  if (target.isValid())
    Later([this, view, from = target.translated(-ox, -oy), to = target.topLeft()] { Copy(view, from, to); });
  const int refresh = std::clamp(refreshRows, 0, client_.height());
  const QRect again(QPoint(ox, oy + client_.height() - refresh), QPoint(columnTo - 1, rowTo_ - 1));
  if (refresh > 0 && again.isValid())
    Later([this, view, from = again.translated(-ox, -oy), to = again.topLeft()] { Copy(view, from, to); });
  // Rows or columns between what earlier views filled and where this one starts stay unfilled.
  bandWhole_ = bandWhole_ && target.isValid() && ox <= filledColumns_;
  if (target.isValid()) {
    bandTop_ = std::max(bandTop_, target.top());
    bandBottom_ = std::min(bandBottom_, target.bottom() + 1);
  }
  EndView(columnTo);
}

void TPageStitcher::Skip(QPointF planned) {
  if (todo_.empty() || !valid_) return;
  const int oy = ToDevice(planned.y());
  if (filledColumns_ == 0 && !StartBand(oy, false)) return;
  bandWhole_ = false;
  EndView(std::min(part_.width(), ToDevice(planned.x()) + client_.width()));
}

void TPageStitcher::Changed(int from, int to) {
  const TRowRanges taken = filled_.Within(from, to);
  for (const auto& [top, bottom] : taken.Ranges()) changed_.Add(top, bottom);
  filled_.Remove(from, to);
}

bool TPageStitcher::Retake() {
  if (!valid_ || !todo_.empty()) return false;
  const TRowRanges again = filled_.Gaps(0, end_);
  if (again.Empty()) return false;
  todo_.assign(again.Ranges().begin(), again.Ranges().end());
  retaking_ = true;
  cursor_ = todo_.front().first;
  filledColumns_ = 0;
  return true;
}

TRowRanges TPageStitcher::Unfilled() const {
  TRowRanges unfilled = filled_.Gaps(0, end_);
  for (const auto& [from, to] : changed_.Ranges()) unfilled.Remove(from, to);
  return unfilled;
}

TRowRanges TPageStitcher::Stale() const { return changed_.Within(0, end_); }

void TPageStitcher::DrawScrollBars() {
  const int cw = client_.width(), ch = client_.height();
  const int pw = part_.width(), ph = part_.height();
  const int bw = bars_.width(), bh = bars_.height();
  if (first_.isNull()) {
    const std::string white(static_cast<std::size_t>(stride_), '\xFF');
    for (int y = 0; y < size_.height(); ++y) WriteAt(Row(y), white.data(), white.size());
    return;
  }
  // A bar as long as the page: the view's bar with its two ends kept (the arrow buttons, as
  // long as the bar is thick) and the track between them drawn along the whole length. What
  // the view does not have stays black.
  if (bw > 0) {
    const int end = std::min(bw, ch / 2);
    std::string bar(static_cast<std::size_t>(bw) * 3, '\0');
    for (int y = 0; y < ph; ++y) {
      const int from = ph <= ch || y < end ? y : y >= ph - end ? y - ph + ch : ch - end - 1;
      std::fill(bar.begin(), bar.end(), '\0');
      ToBgr(first_, cw, from, bw, bar.data());
      WriteAt(Row(y) + std::int64_t{pw} * 3, bar.data(), bar.size());
    }
  }
  if (bh > 0) {
    const int end = std::min(bh, cw / 2);
    std::string row(static_cast<std::size_t>(pw + bw) * 3, '\0');
    for (int y = 0; y < bh; ++y) {
      std::fill(row.begin(), row.end(), '\0');
      if (pw <= cw) {
        ToBgr(first_, 0, ch + y, pw, row.data());
      } else {
        ToBgr(first_, 0, ch + y, end, row.data());
        ToBgr(first_, cw - end, ch + y, end, row.data() + std::int64_t{pw - end} * 3);
        for (int x = end; x < pw - end; ++x) ToBgr(first_, cw - end - 1, ch + y, 1, row.data() + std::int64_t{x} * 3);
      }
      if (bw > 0) ToBgr(first_, cw, ch + y, bw, row.data() + std::int64_t{pw} * 3);
      WriteAt(Row(ph + y), row.data(), row.size());
    }
  }
}

void TPageStitcher::WriteHeader() {
  const std::string header = Bmp24Header(size_.width(), size_.height());
  WriteAt(0, header.data(), header.size());
}

void TPageStitcher::DropRows(std::int64_t rows) {
  // What follows them is moved over them piece by piece, front first: a piece is written only
  // over bytes already read.
  const std::int64_t gap = rows * stride_, total = kHeaderBytes + stride_ * size_.height();
  std::string piece(static_cast<std::size_t>(std::min<std::int64_t>(total, std::int64_t{4} << 20)), '\0');
  for (std::int64_t from = kHeaderBytes + gap; from < total && error_ == 0;) {
    const ssize_t n = ::pread(file_, piece.data(), static_cast<std::size_t>(std::min<std::int64_t>(
                                                       static_cast<std::int64_t>(piece.size()), total - from)),
                              from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return;
    }
    WriteAt(from - gap, piece.data(), static_cast<std::size_t>(n));
    from += n;
  }
  if (::ftruncate(file_, total - gap) != 0) error_ = errno;
}

bool TPageStitcher::Finish() {
  if (!valid_) return false;
  AwaitJobs();
  valid_ = false;
  if (end_ < part_.height() && end_ > 0) {
    endedEarly_ = true;
    // The page ended early: the picture ends with it. Its rows are stored bottom-up, so the
    // rows past the end are at the start.
    DropRows(part_.height() - end_);
    part_.setHeight(end_);
    size_ = part_ + bars_;
  }
  DrawScrollBars();
  WriteHeader();
  first_ = QImage();
  todo_.clear();
  return error_ == 0;
}

}  // namespace ravelo
