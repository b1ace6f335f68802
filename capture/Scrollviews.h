#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QPoint>

#include "imaging/Rawbmp.h"

// How the scrolling capture reads the views of a window it scrolls: whether two views agree,
// what a key or a wheel turn did, where one view lies inside another, which rows stand still
// and which rows of each page the stitched picture keeps. No window system here.
namespace ravelo {

// The rows [first, last) in which the two views differ, pixel for pixel: first == last when they
// are the same; every row when their sizes differ.
std::pair<int, int> ChangedRows(const TRawBMP& before, const TRawBMP& after);

// Whether the two views differ in more than half their rows, as a document that moved does.
bool MostRowsDiffer(const TRawBMP& a, const TRawBMP& b);

// True when the two views have the same size and differ in no more than a few pixels, as a
// blinking caret makes them.
bool ViewsAgree(const TRawBMP& a, const TRawBMP& b);

// What a key or a wheel turn did to the view, judged from the pages taken so far (the last one
// is the view before the move) and the view after it.
enum class MoveOutcome {
  kScrolled,        // something new came into view
  kNothingMoved,    // the view stayed as it was: the end of the document
  kChangedInPlace,  // a narrow band changed and the rest stood still: the key was typed, not obeyed
  kCameBack,        // the view went back to an earlier page: the pages merely alternate
};
MoveOutcome JudgeMove(std::span<const std::unique_ptr<TRawBMP>> taken, const TRawBMP& next);

// The columns at the left and the right of the views that stand still while the rest scrolls: a
// side pane beside the list, a navigation column that does not move with the page.
struct TStillColumns {
  int left = 0, right = 0;
};

// The rows of a view as hashes, for finding one view inside another: each row between the still
// columns, whole and without its right end, where a scroll bar sits whose thumb does not move
// with the rows.
class TViewRows {
 public:
  explicit TViewRows(const TRawBMP& view, TStillColumns still = {});
  int Height() const { return static_cast<int>(whole_.size()); }
  int Width() const { return width_; }
  // Row y of this view shows what row otherY of the other shows.
  bool Same(int y, const TViewRows& other, int otherY) const;
  // Row y is of one colour (left of a scroll bar): it tells nothing of where it lies.
  bool Plain(int y) const { return plain_[static_cast<std::size_t>(y)]; }
  // Row y is of a colour that another row of one colour in the view shows too: a blank row, that
  // agrees with the other blank rows wherever the view is laid; unlike a row of a colour of its own.
  bool Blank(int y) const { return blank_[static_cast<std::size_t>(y)]; }

 private:
  int width_ = 0;
  std::vector<std::uint64_t> whole_, trimmed_;
  std::vector<bool> plain_, blank_;
};

// The rows that every view shows alike at the same place, but for the few pixels of a blinking
// caret: a title, tool bars, an address field, a frame, a status line, and rows of the document
// that merely look alike (blank ones). None for fewer than two views of one size.
std::vector<bool> FixedRows(std::span<const TRawBMP* const> views);

// The rows above and below the document that stand still while the window scrolls: the runs of
// fixed rows (FixedRows) from the top and from the bottom of the view.
struct TStillBands {
  int top = 0, bottom = 0;
};
TStillBands StillBands(std::span<const TRawBMP* const> views);

// The columns at the left and the right that every view shows alike in the rows that scroll
// (those that are not FixedRows), when something scrolled; columns of one colour at their inner
// edges are left to the part that scrolls (its margin, a frame), and, given the moves between
// the views (as DocumentBands), so are those that every move carries as it carries the rest (a
// column of icons that repeat row after row).
TStillColumns StillColumns(std::span<const TRawBMP* const> views, std::span<const std::optional<int>> moves = {});

// The rows above and below the document in the pages of a capture (moves[i]: the rows the
// document moved from page i - 1 to page i, nullopt when not known): those that stand still
// (StillBands), and also the rows that do not move with the document although they change, such
// as a pager's prompt: below the lowest row of a page, and above the highest row of the next
// one, that the move carries from one to the other (rows of one colour tell nothing and are
// passed over); where some pages do not overlap, also the rows at the bottom that every page but
// the first, or every page but the last, shows pixel for pixel alike (a pager's prompt, which
// names its end below the last page). Never so many that a move would reach into the rows above
// the document. Rows of one colour at their inner edges, of a colour the document's own rows show
// (its background), are left to the document, so that pages that do not overlap follow each other.
TStillBands DocumentBands(std::span<const TRawBMP* const> pages, std::span<const std::optional<int>> moves,
                          TStillColumns columns = {});

// How many rows further down the document the view starts than the page (below 0: further up),
// when the two overlap: the rows that are not fixed are matched (a few may differ, for a caret;
// two blank rows that agree are passed over), over at least a sixteenth of those that are not
// blank so that a few rows alone do not decide, or over fewer when every one
// matches and a few of them are compared; the offset that matches best, the nearest of those
// that match as well. nullopt when the view and the page do not overlap.
std::optional<int> OffsetInPage(const TViewRows& page, const TViewRows& view, const std::vector<bool>& fixed);

// How far the document moved from one view to the next, in rows: OffsetInPage with the rows of
// the bands above and below the document that the two views show alike (StillBands), and those
// of the still bands given, left out of the match, over the columns that do not stand still
// (StillColumns); a match between such columns counts only where no other offset matches as well
// and more than a small overlap matches (columns may look still by chance: lines moved by ten keep
// their last digit in place). Rows between the bands that look alike at the same place (lines
// that differ in a digit) are the document's and matched. With pageKeyMove (the views before and after a
// program's own page key), where no offset matches every row, the rows at the edges of either
// view that no row of the other shows are left out too, when that matches better: a status line
// whose text changes with every move (an editor's ruler), the line a caret moved to, which would
// keep the few lines an editor's page keeps from matching; and so is the line a caret moved to
// among the rows the two views share. 0 when the views agree, nullopt when they do not overlap.
std::optional<int> MoveBetween(const TRawBMP& before, const TRawBMP& after, TStillBands still = {},
                               bool pageKeyMove = false);

// Where a wheel turned moves the view and nothing else: on its scroll bar, told from the views
// before and after a turn that moved the document `move` rows (MoveBetween). The bar is the
// narrow band of columns that, in the rows between the still bands, neither stands still nor
// moves with the document, as a bar's thumb moves by a measure of its own; the band nearest to
// the right of column x, else to its left, at the middle of the rows the band changed in.
// nullopt when the point is on such a band already or none is seen: a terminal, a view whose
// thumb a turn moves by less than a pixel. A wider band (a field that lights up as it comes under
// the pointer) is not a bar.
std::optional<QPoint> ScrollBarPoint(const TRawBMP& before, const TRawBMP& after, int move, int x);

// The rows [first, last) of each page that the stitched picture keeps, so that the rows above
// the document appear once at the top, those below it once at the bottom, and each row of the
// document once: the first page down to the rows below the document; each later page only what
// came into view with it (moves[i]: the rows the document moved from page i - 1 to page i; a
// page that shows the last view again, moved 0, or whose move is not known, keeps all the
// document's rows); the last page down to its bottom.
std::vector<std::pair<int, int>> PageCuts(int height, TStillBands bands, std::span<const std::optional<int>> moves);

}  // namespace ravelo
