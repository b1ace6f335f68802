#include "capture/Scrollviews.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace ravelo {
namespace {

// The widest scroll bar (with the frame beside it) that a row is also compared without, and the
// share of the row it may take at most (1 / kBarShare).
constexpr int kMostBarWidth = 32;
constexpr int kBarShare = 8;
constexpr int kNarrowestBeside = 4 * kMostBarWidth;
// Pixels two views may differ in and still agree: a caret of a few pixels across a line's height
// blinks on and off between two looks; in large views one pixel in kCaretPerMille thousand.
constexpr std::int64_t kLeastCaretPixels = 64;
constexpr std::int64_t kCaretPerMille = 1000;
// The pixels a blinking caret takes in one row: a bar of one, drawn over two when smoothed. More
// would take lines of text that differ in a digit (numbered lines, a log) for rows that stand
// still, and then for a band above or below the document.
constexpr int kMostCaretPixelsInRow = 2;
// A typed key changes one line (two, when the line wraps): at most 1 / kTypedShare of the height.
constexpr int kTypedShare = 8;
// The share of the rows that scroll that have to overlap (1 / kLeastOverlapShare) for an offset
// to count, and the tenths of the overlapping rows that have to match (the rest may differ
// by a caret or a thumb). Lines of text that differ in a digit leave many rows alike at the
// same place, which are not compared: a sixteenth of the rest is still some lines' worth.
constexpr std::size_t kLeastOverlapShare = 16;
constexpr std::size_t kMatchTenths = 9;
// A smaller overlap, such as the line a pager keeps from the page before, counts when every row
// of it matches and this many of them are not of one colour.
constexpr std::size_t kLeastTellingRows = 4;
// How well such a small overlap matches: below any larger overlap that matches.
constexpr double kSmallOverlapMatch = 0.5;
// The rows a caret's line passes over in a match (BestOffset) are at most 1 / kStrayShare of
// those compared.
constexpr std::size_t kStrayShare = 4;
// The rows at an edge of a view that no row of the other view shows are left out of matching the
// two (UncarriedEdges) up to 1 / kEdgeShare of the height: a status line, a line a caret lies on.
constexpr int kEdgeShare = 8;
// A column repeats (ColumnRepeats) when at most one row in this many, and no more than two
// repeats' worth, differs from the row a repeat below it.
constexpr int kRepeatShare = 8;
// A column of a scroll bar differs from the view before in at least this many rows, both where
// it stood and where the move would have carried it (fewer are a caret's); a bar is at least
// this many columns wide.
constexpr int kLeastBarRows = 3;
constexpr int kLeastBarWidth = 4;
// FNV-1a, 64 bits.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

const std::uint8_t* Row(const TRawBMP& view, int y) { return view.Bits() + static_cast<std::size_t>(y) * view.RowInc(); }

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t hash = kFnvOffset;
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

// A key that was typed changes the line it was typed on and leaves everything else where it
// was; a key that scrolls moves every line that shows.
bool ChangedInPlace(const TRawBMP& before, const TRawBMP& after) {
  const auto [first, last] = ChangedRows(before, after);
  return first < last && (last - first) * kTypedShare <= before.Height();
}

// Row y of the two views (of one size) differs in no more than a caret's pixels.
bool RowsAlike(const TRawBMP& a, const TRawBMP& b, int y) {
  const std::uint8_t* ra = Row(a, y);
  const std::uint8_t* rb = Row(b, y);
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(a.Width());
  if (std::memcmp(ra, rb, rowBytes) == 0) return true;
  int differing = 0;
  for (std::size_t x = 0; x < rowBytes; x += 3)
    if (std::memcmp(ra + x, rb + x, 3) != 0 && ++differing > kMostCaretPixelsInRow) return false;
  return true;
}

// The columns of a scroll bar at the right end of a part of a view this wide. A part narrower
// than kNarrowestBeside holds no bar beside a document: all of it is what it shows (the columns
// of a pager's lines left between columns that look still, whose last one tells the line).
int BarWidth(int width) { return width < kNarrowestBeside ? 0 : std::min(width / kBarShare, kMostBarWidth); }

// The columns [first, last) of a view that scroll.
std::pair<int, int> ScrollingColumns(const TRawBMP& view, TStillColumns still) {
  if (still.left + still.right >= view.Width()) return {0, view.Width()};
  return {still.left, view.Width() - still.right};
}

// The colour of row y when the row is of one colour in every page between the still columns
// (left of a scroll bar).
std::optional<std::uint32_t> PlainColour(std::span<const TRawBMP* const> pages, int y, TStillColumns still) {
  std::optional<std::uint32_t> colour;
  for (const TRawBMP* page : pages) {
    const auto [first, last] = ScrollingColumns(*page, still);
    const std::uint8_t* row = Row(*page, y) + 3 * first;
    const int kept = last - first - BarWidth(last - first);
    for (int x = 1; x < kept; ++x)
      if (std::memcmp(row, row + 3 * x, 3) != 0) return std::nullopt;
    const std::uint32_t here = row[0] | row[1] << 8 | row[2] << 16;
    if (colour && *colour != here) return std::nullopt;
    colour = here;
  }
  return colour;
}

// The rows of the document [first, last) of the page that are of one colour (left of a scroll
// bar): at its top and its bottom, and the fewest between two rows that are not (none when no
// two are apart).
struct TPlainRuns {
  int top = 0, bottom = 0;
  std::optional<int> fewestBetween;
};
TPlainRuns PlainRuns(const TRawBMP& page, TStillColumns still, int first, int last) {
  const TRawBMP* const view[] = {&page};
  TPlainRuns runs;
  int run = 0;
  bool telling = false;
  for (int y = first; y < last; ++y) {
    if (PlainColour(view, y, still)) {
      ++run;
      continue;
    }
    if (!telling) runs.top = run;
    else if (run > 0) runs.fewestBetween = std::min(run, runs.fewestBetween.value_or(run));
    telling = true;
    run = 0;
  }
  runs.bottom = telling ? run : 0;
  return runs;
}

// Rows of one colour at the inner edges of the bands are the document's when the document shows
// rows of that colour too (its background between lines): a pager's screen has nothing between
// its lines and its prompt, and pages that do not overlap follow each other there. A terminal's
// inner border is of that colour too but stands still: no more such rows are taken than make
// the rows of one colour where two pages meet as many as the fewest between two lines.
void TakeBackgroundRows(std::span<const TRawBMP* const> pages, TStillColumns columns, TStillBands& bands) {
  const int height = pages[0]->Height();
  std::vector<std::uint32_t> background;
  for (int y = bands.top; y < height - bands.bottom; ++y)
    if (const auto colour = PlainColour(pages.first(1), y, columns)) background.push_back(*colour);
  const auto isBackground = [&](int y) {
    const auto colour = PlainColour(pages, y, columns);
    return colour && std::find(background.begin(), background.end(), *colour) != background.end();
  };
  const TPlainRuns runs = PlainRuns(*pages[0], columns, bands.top, height - bands.bottom);
  int allowed = runs.fewestBetween ? *runs.fewestBetween - runs.top - runs.bottom : height;
  for (; allowed > 0 && bands.top > 0 && isBackground(bands.top - 1); --allowed) --bands.top;
  for (; allowed > 0 && bands.bottom > 0 && isBackground(height - bands.bottom); --allowed) --bands.bottom;
}

const std::uint8_t* Pixel(const TRawBMP& view, int x, int y) { return Row(view, y) + 3 * static_cast<std::size_t>(x); }

// Column x shows the same in every view in the rows that are not fixed.
bool ColumnStill(std::span<const TRawBMP* const> views, const std::vector<bool>& fixed, int x) {
  for (const TRawBMP* view : views.subspan(1))
    for (int y = 0; y < view->Height(); ++y)
      if (!fixed[static_cast<std::size_t>(y)] && std::memcmp(Pixel(*view, x, y), Pixel(*views[0], x, y), 3) != 0) return false;
  return true;
}

// Column x is of one colour in the rows that are not fixed.
bool ColumnPlain(const TRawBMP& view, const std::vector<bool>& fixed, int x) {
  const std::uint8_t* colour = nullptr;
  for (int y = 0; y < view.Height(); ++y) {
    if (fixed[static_cast<std::size_t>(y)]) continue;
    if (colour && std::memcmp(colour, Pixel(view, x, y), 3) != 0) return false;
    colour = Pixel(view, x, y);
  }
  return true;
}

// Column x repeats every few rows (at most a quarter of them) in the rows that are not fixed,
// as one through text whose every line ends alike does; a line of its own above or below (a
// pager's prompt) is allowed for. A repeat of up to half the rows counts where the view shows
// it once whole: lines paged by tens keep their last digit in place, which repeats every ten
// lines, and a screen of twenty shows two.
bool ColumnRepeats(const TRawBMP& view, const std::vector<bool>& fixed, int x) {
  const int height = view.Height();
  const auto isFixed = [&](int y) { return fixed[static_cast<std::size_t>(y)]; };
  for (int period = 2; period <= height / 2; ++period) {
    int compared = 0, differing = 0;
    for (int y = 0; y + period < height; ++y) {
      if (isFixed(y) || isFixed(y + period)) continue;
      ++compared;
      if (std::memcmp(Pixel(view, x, y), Pixel(view, x, y + period), 3) != 0) ++differing;
    }
    // Rows alike in every view (a line's blank rows) are not compared: half a repeat's rows are.
    const bool enough = period <= height / 4 ? compared >= 2 * period : 2 * compared >= period;
    if (enough && differing <= 2 * period && differing * kRepeatShare <= compared) return true;
  }
  return false;
}

// Whether views `height` rows high do not overlap across some move: one that is not known, or
// one of a whole view or more.
bool SomeMoveWithoutOverlap(std::span<const std::optional<int>> moves, int height) {
  return moves.size() > 1 &&
         std::any_of(moves.begin() + 1, moves.end(), [height](const auto& move) { return !move || *move >= height; });
}

// Every known move (there is one) carries the columns [first, last) as it carries the rows that
// scroll.
bool CarriedByEveryMove(std::span<const TRawBMP* const> views, std::span<const std::optional<int>> moves,
                        const std::vector<bool>& fixed, int first, int last) {
  const int height = views[0]->Height();
  const auto isFixed = [&](int y) { return fixed[static_cast<std::size_t>(y)]; };
  bool compared = false;
  for (std::size_t i = 1; i < views.size() && i < moves.size(); ++i) {
    const std::optional<int> move = moves[i];
    if (!move || *move <= 0 || *move >= height) continue;
    for (int y = 0; y + *move < height; ++y) {
      if (isFixed(y) || isFixed(y + *move)) continue;
      compared = true;
      const auto bytes = static_cast<std::size_t>(3 * (last - first));
      if (std::memcmp(Pixel(*views[i], first, y), Pixel(*views[i - 1], first, y + *move), bytes) != 0) return false;
    }
  }
  return compared;
}

// StillColumns with the rows that are fixed given.
TStillColumns StillColumnsBeside(std::span<const TRawBMP* const> views, const std::vector<bool>& fixed,
                                 std::span<const std::optional<int>> moves) {
  if (views.size() < 2 || std::all_of(fixed.begin(), fixed.end(), [](bool still) { return still; })) return {};
  for (const TRawBMP* view : views)
    if (view->Width() != views[0]->Width() || view->Height() != views[0]->Height()) return {};
  const int width = views[0]->Width(), height = views[0]->Height();
  TStillColumns columns;
  while (columns.left < width && ColumnStill(views, fixed, columns.left)) ++columns.left;
  if (columns.left == width) return {};
  while (ColumnStill(views, fixed, width - 1 - columns.right)) ++columns.right;
  // Columns that repeat row after row look alike in every view also when the rows scroll by
  // whole repeats: where views do not overlap, so that no move shows whether it carried them,
  // they are taken for the part that scrolls, which shows them as each view does, rather than
  // for a pane shown once (a pager's lines that all end alike would be cut short below the
  // first page).
  const bool unknownMove = SomeMoveWithoutOverlap(moves, height);
  const auto scrolls = [&](int x) {
    return ColumnPlain(*views[0], fixed, x) || CarriedByEveryMove(views, moves, fixed, x, x + 1) ||
           (unknownMove && ColumnRepeats(*views[0], fixed, x));
  };
  while (columns.left > 0 && scrolls(columns.left - 1)) --columns.left;
  while (columns.right > 0 && scrolls(width - columns.right)) --columns.right;
  return columns;
}

// The columns that, in the rows [top, bottom), neither stand still from one view to the next
// nor move `move` rows with the document.
std::vector<bool> ColumnsMovingOnTheirOwn(const TRawBMP& before, const TRawBMP& after, int move, int top, int bottom) {
  const int width = before.Width();
  std::vector<int> unlikeStill(static_cast<std::size_t>(width)), unlikeCarried(static_cast<std::size_t>(width));
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* now = Row(after, y);
    const std::uint8_t* was = Row(before, y);
    const int from = y + move;
    const std::uint8_t* carried = from >= top && from < bottom ? Row(before, from) : nullptr;
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 3 * static_cast<std::size_t>(x);
      if (std::memcmp(now + at, was + at, 3) != 0) ++unlikeStill[static_cast<std::size_t>(x)];
      if (carried && std::memcmp(now + at, carried + at, 3) != 0) ++unlikeCarried[static_cast<std::size_t>(x)];
    }
  }
  std::vector<bool> own(static_cast<std::size_t>(width));
  for (std::size_t x = 0; x < own.size(); ++x) own[x] = unlikeStill[x] >= kLeastBarRows && unlikeCarried[x] >= kLeastBarRows;
  return own;
}

// Calls `changed(y)` for each row y in which two views of the same size differ.
template <typename Changed>
void ForEachChangedRow(const TRawBMP& before, const TRawBMP& after, Changed changed) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(before.Width());
  for (int y = 0; y < before.Height(); ++y)
    if (std::memcmp(Row(before, y), Row(after, y), rowBytes) != 0) changed(y);
}

}  // namespace

std::pair<int, int> ChangedRows(const TRawBMP& before, const TRawBMP& after) {
  if (before.Width() != after.Width() || before.Height() != after.Height()) return {0, before.Height()};
  int first = -1, last = -1;
  ForEachChangedRow(before, after, [&](int y) {
    if (first < 0) first = y;
    last = y;
  });
  return first < 0 ? std::pair(0, 0) : std::pair(first, last + 1);
}

bool MostRowsDiffer(const TRawBMP& a, const TRawBMP& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return true;
  int differing = 0;
  ForEachChangedRow(a, b, [&](int) { ++differing; });
  return 2 * differing > a.Height();
}

bool ViewsAgree(const TRawBMP& a, const TRawBMP& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const std::int64_t allowed = std::max(kLeastCaretPixels, std::int64_t{a.Width()} * a.Height() / kCaretPerMille);
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(a.Width());
  std::int64_t differing = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const std::uint8_t* ra = Row(a, y);
    const std::uint8_t* rb = Row(b, y);
    if (std::memcmp(ra, rb, rowBytes) == 0) continue;
    for (std::size_t x = 0; x < rowBytes; x += 3)
      if (std::memcmp(ra + x, rb + x, 3) != 0 && ++differing > allowed) return false;
  }
  return true;
}

MoveOutcome JudgeMove(std::span<const std::unique_ptr<TRawBMP>> taken, const TRawBMP& next) {
  if (taken.empty()) return MoveOutcome::kScrolled;
  if (ViewsAgree(*taken.back(), next)) return MoveOutcome::kNothingMoved;
  for (std::size_t i = 0; i + 1 < taken.size(); ++i)
    if (ViewsAgree(*taken[i], next)) return MoveOutcome::kCameBack;
  if (ChangedInPlace(*taken.back(), next)) return MoveOutcome::kChangedInPlace;
  return MoveOutcome::kScrolled;
}

TViewRows::TViewRows(const TRawBMP& view, TStillColumns still) : width_(view.Width()) {
  const auto [first, last] = ScrollingColumns(view, still);
  const int kept = last - first - BarWidth(last - first);
  whole_.resize(static_cast<std::size_t>(view.Height()));
  trimmed_.resize(whole_.size());
  plain_.resize(whole_.size());
  for (int y = 0; y < view.Height(); ++y) {
    const std::uint8_t* row = Row(view, y) + 3 * first;
    whole_[static_cast<std::size_t>(y)] = Hash(row, 3 * static_cast<std::size_t>(last - first));
    trimmed_[static_cast<std::size_t>(y)] = Hash(row, 3 * static_cast<std::size_t>(kept));
    bool plain = true;
    for (int x = 1; x < kept && plain; ++x) plain = std::memcmp(row, row + 3 * x, 3) == 0;
    plain_[static_cast<std::size_t>(y)] = plain;
  }
  std::unordered_map<std::uint64_t, int> plainRows;
  for (std::size_t y = 0; y < whole_.size(); ++y)
    if (plain_[y]) ++plainRows[trimmed_[y]];
  blank_.resize(whole_.size());
  for (std::size_t y = 0; y < whole_.size(); ++y) blank_[y] = plain_[y] && plainRows[trimmed_[y]] > 1;
}

bool TViewRows::Same(int y, const TViewRows& other, int otherY) const {
  const auto a = static_cast<std::size_t>(y), b = static_cast<std::size_t>(otherY);
  return whole_[a] == other.whole_[b] || trimmed_[a] == other.trimmed_[b];
}

std::vector<bool> FixedRows(std::span<const TRawBMP* const> views) {
  if (views.empty()) return {};
  const TRawBMP& first = *views[0];
  std::vector<bool> fixed(static_cast<std::size_t>(first.Height()), views.size() > 1);
  for (const TRawBMP* view : views.subspan(1)) {
    if (view->Height() != first.Height() || view->Width() != first.Width()) return std::vector<bool>(fixed.size());
    for (int y = 0; y < first.Height(); ++y)
      if (fixed[static_cast<std::size_t>(y)]) fixed[static_cast<std::size_t>(y)] = RowsAlike(first, *view, y);
  }
  return fixed;
}

TStillBands StillBands(std::span<const TRawBMP* const> views) {
  const std::vector<bool> fixed = FixedRows(views);
  const auto height = static_cast<int>(fixed.size());
  TStillBands bands;
  while (bands.top < height && fixed[static_cast<std::size_t>(bands.top)]) ++bands.top;
  if (bands.top == height) return {};  // nothing scrolled
  while (fixed[static_cast<std::size_t>(height - 1 - bands.bottom)]) ++bands.bottom;
  return bands;
}

TStillColumns StillColumns(std::span<const TRawBMP* const> views, std::span<const std::optional<int>> moves) {
  return StillColumnsBeside(views, FixedRows(views), moves);
}

namespace {

// The rows at the bottom that every view shows pixel for pixel alike (none where sizes differ): no
// caret is allowed for, as the last lines of pages of numbered lines differ by a pixel or two in
// some rows.
int SameRowsAtTheBottom(std::span<const TRawBMP* const> views) {
  const int height = views[0]->Height();
  int rows = height;
  for (const TRawBMP* view : views.subspan(1)) rows = std::min(rows, height - ChangedRows(*views[0], *view).second);
  return rows;
}

}  // namespace

TStillBands DocumentBands(std::span<const TRawBMP* const> pages, std::span<const std::optional<int>> moves,
                          TStillColumns columns) {
  TStillBands bands = StillBands(pages);
  if (pages.size() < 2 || moves.size() != pages.size()) return bands;
  const int height = pages[0]->Height();
  // Where pages do not overlap, no move shows what stands still below the document: a pager's
  // prompt, which names its end below the last page (and its file below the first, at its
  // start), stands still in the others.
  if (pages.size() > 2 && SomeMoveWithoutOverlap(moves, height))
    bands.bottom = std::max({bands.bottom, SameRowsAtTheBottom(pages.first(pages.size() - 1)),
                             SameRowsAtTheBottom(pages.subspan(1))});
  int mostMove = 0;
  for (std::size_t i = 1; i < pages.size(); ++i) {
    const std::optional<int> move = moves[i];
    if (!move || *move <= 0 || *move >= height || pages[i]->Height() != height) continue;
    mostMove = std::max(mostMove, *move);
    const TViewRows before(*pages[i - 1], columns), after(*pages[i], columns);
    for (int y = height - 1; y >= *move; --y)
      if (!before.Plain(y) && before.Same(y, after, y - *move)) {
        bands.bottom = std::max(bands.bottom, height - 1 - y);
        break;
      }
    for (int y = 0; y + *move < height; ++y)
      if (!after.Plain(y) && after.Same(y, before, y + *move)) {
        bands.top = std::max(bands.top, y);
        break;
      }
  }
  bands.bottom = std::max(0, std::min(bands.bottom, height - bands.top - mostMove));
  TakeBackgroundRows(pages, columns, bands);
  return bands;
}

namespace {

// Where a view lies in a page, and the share of the rows compared there that match (1: every one).
struct TOffsetMatch {
  std::optional<int> offset;
  double match = 0;
};

// Rows of the page and of the view left out of matching them, besides the fixed ones; and the
// rows of each that no row of the other shows, which are passed over where the view is laid when
// they lie within a few lines of each other there (a caret's line), none when empty.
struct TLeftOut {
  std::vector<bool> page, view;
  std::vector<bool> pageUnshown, viewUnshown;
};

// With `alone`, an offset that another matches as well is none: rows that tell too little of
// where they lie match at many.
TOffsetMatch BestOffset(const TViewRows& page, const TViewRows& view, const std::vector<bool>& fixed,
                        const TLeftOut& leftOut = {}, bool alone = false) {
  if (page.Width() != view.Width() || page.Height() != view.Height()) return {};
  const int height = page.Height();
  const auto isFixed = [&](int y) { return static_cast<std::size_t>(y) < fixed.size() && fixed[static_cast<std::size_t>(y)]; };
  const auto left = [](const std::vector<bool>& rows, int y) {
    return static_cast<std::size_t>(y) < rows.size() && rows[static_cast<std::size_t>(y)];
  };
  std::vector<int> scrolling;
  std::size_t tellingRows = 0;
  for (int y = 0; y < height; ++y) {
    if (isFixed(y) || left(leftOut.view, y)) continue;
    scrolling.push_back(y);
    tellingRows += !view.Blank(y);
  }
  const std::size_t leastOverlap = std::max<std::size_t>(tellingRows / kLeastOverlapShare, 1);
  const auto overlapping = [&](int y, int offset) {
    return y + offset >= 0 && y + offset < height && !isFixed(y + offset) && !left(leftOut.page, y + offset);
  };
  const auto unshown = [&](int y, int offset) {
    return left(leftOut.viewUnshown, y) || left(leftOut.pageUnshown, y + offset);
  };
  // The rows where the view is laid at the offset that the other view does not show, when they
  // lie within a few lines of each other: the line a caret moved to, which no offset matches. Only
  // an overlap large enough to be matched by its share of rows alike is matched without them,
  // and only where they are few beside the rows compared: else what is left are rows that look
  // alike in many lines (numbered lines but for their digits).
  const auto strayRows = [&](int offset) {
    int first = -1, last = -1;
    for (int y : scrolling)
      if (overlapping(y, offset) && unshown(y, offset)) {
        if (first < 0) first = y;
        last = y;
      }
    return first >= 0 && last - first < height / kEdgeShare;
  };
  // How well the view matches the page at the offset: the share of the rows compared that
  // match, when enough of them are compared; 0 when it does not match. Two blank rows that
  // agree tell nothing of where the view lies (the blank rows between lines agree at most
  // offsets). A small overlap counts only when every row of it matches, below any larger one.
  const auto match = [&](int offset) -> double {
    std::size_t compared = 0, same = 0, passed = 0;
    const bool passStray = strayRows(offset);
    for (int y : scrolling) {
      const int inPage = y + offset;
      if (inPage < 0 || isFixed(inPage) || left(leftOut.page, inPage)) continue;
      if (inPage >= height) break;
      if (passStray && unshown(y, offset)) {
        ++passed;
        continue;
      }
      const bool alike = view.Same(y, page, inPage);
      if (alike && view.Blank(y) && page.Blank(inPage)) continue;
      ++compared;
      same += alike;
    }
    if (passed * kStrayShare > compared) return 0;
    if (compared >= leastOverlap && same * 10 >= compared * kMatchTenths) return static_cast<double>(same) / compared;
    // Rows that match by chance decide a small overlap once the others are passed over.
    if (compared < leastOverlap && same == compared && compared >= kLeastTellingRows && !passStray)
      return kSmallOverlapMatch;
    return 0;
  };
  // Lines that differ in a digit match a line away, all but in a few rows: the offset that
  // matches best, the nearest of those that match as well. Nothing further matches better than
  // every row.
  std::optional<int> best;
  double bestMatch = 0;
  for (int distance = 0; distance < height && bestMatch < 1; ++distance)
    for (const int offset : {distance, -distance}) {
      const double here = match(offset);
      if (here > bestMatch) {
        best = offset;
        bestMatch = here;
      }
    }
  if (alone && best)
    for (int offset = 1 - height; offset < height; ++offset)
      if (offset != *best && match(offset) >= bestMatch) return {};
  return {best, bestMatch};
}

// Row y of the view shows what some row of the other shows.
bool ShownIn(const TViewRows& view, int y, const TViewRows& other) {
  for (int otherY = 0; otherY < other.Height(); ++otherY)
    if (view.Same(y, other, otherY)) return true;
  return false;
}

// The rows [top, bottom] of the view, not of one colour, that no row of the other shows.
std::vector<bool> UnshownRows(const TViewRows& view, const TViewRows& other, int top, int bottom) {
  std::vector<bool> unshown(static_cast<std::size_t>(view.Height()));
  for (int y = top; y <= bottom; ++y) unshown[static_cast<std::size_t>(y)] = !view.Plain(y) && !ShownIn(view, y, other);
  return unshown;
}

// Marks the rows at one edge of the view, from row `from` inwards by `step`, through the line of
// the innermost row that the other view does not show (`unshown`), to the next row of one colour:
// rows that no move carries from one view to the other. A status line whose text changes with
// every page (a ruler, a pager's line count) lies at the edge of both views, where the rows of the
// document that a small move keeps would be matched against it; so does the line a caret has
// moved to. A few rows of such a line may be shown in the other by chance (a caret's edge, a
// comma's tail); a run of kLeastTellingRows rows the other shows is the document's.
void MarkUncarriedEdge(const TViewRows& view, const std::vector<bool>& unshown, const std::vector<bool>& fixed,
                       int from, int step, std::vector<bool>& out) {
  const int most = view.Height() / kEdgeShare;
  const auto row = [&](int i) { return from + step * i; };
  const auto inside = [&](int i) {
    return i < most && row(i) >= 0 && row(i) < view.Height() && !fixed[static_cast<std::size_t>(row(i))];
  };
  int innermost = -1;
  for (int i = 0, shown = 0; inside(i) && shown < static_cast<int>(kLeastTellingRows); ++i) {
    if (view.Plain(row(i))) continue;
    if (!unshown[static_cast<std::size_t>(row(i))]) {
      ++shown;
    } else {
      shown = 0;
      innermost = i;
    }
  }
  if (innermost < 0) return;
  while (inside(innermost + 1) && !view.Plain(row(innermost + 1))) ++innermost;
  for (int i = 0; i <= innermost; ++i) out[static_cast<std::size_t>(row(i))] = true;
}

// The rows at the top and the bottom edge of each view, inside the fixed ones, that no row of the
// other view shows (MarkUncarriedEdge): they mismatch wherever the views are laid, and would
// keep a small overlap from matching; and the rows of each that the other does not show.
TLeftOut UncarriedEdges(const TViewRows& before, const TViewRows& after, const std::vector<bool>& fixed) {
  const auto height = static_cast<int>(fixed.size());
  int top = 0, bottom = height - 1;
  while (top < height && fixed[static_cast<std::size_t>(top)]) ++top;
  while (bottom >= top && fixed[static_cast<std::size_t>(bottom)]) --bottom;
  TLeftOut leftOut{std::vector<bool>(fixed.size()), std::vector<bool>(fixed.size()), {}, {}};
  if (top > bottom) return leftOut;
  leftOut.pageUnshown = UnshownRows(before, after, top, bottom);
  leftOut.viewUnshown = UnshownRows(after, before, top, bottom);
  MarkUncarriedEdge(before, leftOut.pageUnshown, fixed, top, 1, leftOut.page);
  MarkUncarriedEdge(before, leftOut.pageUnshown, fixed, bottom, -1, leftOut.page);
  MarkUncarriedEdge(after, leftOut.viewUnshown, fixed, top, 1, leftOut.view);
  MarkUncarriedEdge(after, leftOut.viewUnshown, fixed, bottom, -1, leftOut.view);
  return leftOut;
}

// BestOffset of the views over the columns that do not stand still; with uncarried, where no
// offset matches every row, the rows at their edges that no move carries (UncarriedEdges) are
// left out, when that matches better.
TOffsetMatch MatchBetween(const TRawBMP& before, const TRawBMP& after, TStillColumns columns,
                          const std::vector<bool>& fixed, bool uncarried, bool alone) {
  const TViewRows page(before, columns), view(after, columns);
  const TOffsetMatch all = BestOffset(page, view, fixed, {}, alone);
  if (!uncarried || all.match == 1 || page.Height() != static_cast<int>(fixed.size())) return all;
  const TOffsetMatch carried = BestOffset(page, view, fixed, UncarriedEdges(page, view, fixed), alone);
  return carried.match > all.match ? carried : all;
}

}  // namespace

std::optional<int> OffsetInPage(const TViewRows& page, const TViewRows& view, const std::vector<bool>& fixed) {
  return BestOffset(page, view, fixed).offset;
}

std::optional<int> MoveBetween(const TRawBMP& before, const TRawBMP& after, TStillBands still, bool pageKeyMove) {
  if (ViewsAgree(before, after)) return 0;
  const TRawBMP* views[] = {&before, &after};
  const std::vector<bool> alike = FixedRows(views);
  const TStillBands bands = StillBands(views);
  const auto height = static_cast<int>(alike.size());
  // Only the bands above and below the document stand still: rows between them that look alike
  // at the same place (lines that differ in a digit) are the document's and tell where it lies.
  std::vector<bool> fixed(alike.size());
  for (int y = 0; y < height; ++y)
    fixed[static_cast<std::size_t>(y)] = y < std::max(still.top, bands.top) || y >= height - std::max(still.bottom, bands.bottom);
  // Every row matching across the whole width is the move. Columns may look still between two
  // views only by chance (numbered lines moved by ten keep their last digit in place), and the
  // rows between them then tell too little of where they lie: a match there counts where no
  // other offset matches as well and the overlap is large; else the whole width's tells.
  const TOffsetMatch whole = MatchBetween(before, after, {}, fixed, pageKeyMove, false);
  const TStillColumns columns = StillColumnsBeside(views, alike, {});
  if (whole.match == 1 || (columns.left == 0 && columns.right == 0)) return whole.offset;
  const TOffsetMatch between = MatchBetween(before, after, columns, fixed, pageKeyMove, true);
  return between.match > kSmallOverlapMatch ? between.offset : whole.offset;
}

std::optional<QPoint> ScrollBarPoint(const TRawBMP& before, const TRawBMP& after, int move, int x) {
  if (move == 0 || before.Width() != after.Width() || before.Height() != after.Height()) return std::nullopt;
  const TRawBMP* views[] = {&before, &after};
  const TStillBands bands = StillBands(views);
  const int top = bands.top, bottom = before.Height() - bands.bottom;
  const std::vector<bool> own = ColumnsMovingOnTheirOwn(before, after, move, top, bottom);
  // The bands of such columns as wide as a scroll bar, left to right.
  std::vector<std::pair<int, int>> bars;
  for (int first = 0; first < before.Width();) {
    if (!own[static_cast<std::size_t>(first)]) {
      ++first;
      continue;
    }
    int last = first;
    while (last < before.Width() && own[static_cast<std::size_t>(last)]) ++last;
    if (last - first >= kLeastBarWidth && last - first <= kMostBarWidth) {
      if (first <= x && x < last) return std::nullopt;
      bars.emplace_back(first, last);
    }
    first = last;
  }
  if (bars.empty()) return std::nullopt;
  const auto right = std::find_if(bars.begin(), bars.end(), [&](const auto& bar) { return bar.first > x; });
  const auto [first, last] = right != bars.end() ? *right : bars.back();
  int changedTop = -1, changedBottom = -1;
  for (int y = top; y < bottom; ++y) {
    const std::size_t at = 3 * static_cast<std::size_t>(first), bytes = 3 * static_cast<std::size_t>(last - first);
    if (std::memcmp(Row(before, y) + at, Row(after, y) + at, bytes) == 0) continue;
    if (changedTop < 0) changedTop = y;
    changedBottom = y;
  }
  return QPoint((first + last) / 2, (changedTop + changedBottom) / 2);
}

std::vector<std::pair<int, int>> PageCuts(int height, TStillBands bands, std::span<const std::optional<int>> moves) {
  const int documentEnd = height - bands.bottom;
  const int documentRows = documentEnd - bands.top;
  std::vector<std::pair<int, int>> cuts;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const std::optional<int> move = moves[i];
    int first = bands.top;
    if (i == 0) first = 0;
    else if (move && *move > 0 && *move < documentRows) first = documentEnd - *move;
    cuts.emplace_back(first, i + 1 == moves.size() ? height : documentEnd);
  }
  return cuts;
}

}  // namespace ravelo
