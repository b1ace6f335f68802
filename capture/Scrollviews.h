#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "imaging/Rawbmp.h"

// How the scrolling capture reads the views of a window it scrolls: whether two views agree,
// what a page key did, where one view lies inside another. No window system here.
namespace ravelo {

// True when the two views have the same size and differ in no more than a few pixels, as a
// blinking caret makes them.
bool ViewsAgree(const TRawBMP& a, const TRawBMP& b);

// What a page key did to the view, judged from the pages taken so far (the last one is the
// view before the key) and the view after it.
enum class PageKeyOutcome {
  kScrolled,        // something new came into view
  kNothingMoved,    // the view stayed as it was: the end of the document
  kChangedInPlace,  // a narrow band changed and the rest stood still: the key was typed, not obeyed
  kCameBack,        // the view went back to an earlier page: the pages merely alternate
};
PageKeyOutcome JudgePageKey(std::span<const std::unique_ptr<TRawBMP>> taken, const TRawBMP& next);

// The rows of a view as hashes, for finding one view inside another: each row whole and without
// its right end, where a scroll bar sits whose thumb does not move with the rows.
class TViewRows {
 public:
  explicit TViewRows(const TRawBMP& view);
  int Height() const { return static_cast<int>(whole_.size()); }
  int Width() const { return width_; }
  // Row y of this view shows what row otherY of the other shows.
  bool Same(int y, const TViewRows& other, int otherY) const;
  // Row y is the same in both views, scroll bar included.
  bool SameWhole(int y, const TViewRows& other) const { return whole_[y] == other.whole_[y]; }

 private:
  int width_ = 0;
  std::vector<std::uint64_t> whole_, trimmed_;
};

// The rows that stand still while the window scrolls (a title, tool bars, a frame, a status
// line): the rows every page shows alike at the same place. None for fewer than two pages.
std::vector<bool> FixedRows(std::span<const TViewRows> pages);

// How many rows further down the document the view starts than the page (below 0: further up),
// when the two overlap: the rows that scroll are matched (a few may differ, for a caret), over
// at least an eighth of them so that a few blank rows alone do not decide; the nearest offset
// that matches. nullopt when the view and the page do not overlap.
std::optional<int> OffsetInPage(const TViewRows& page, const TViewRows& view, const std::vector<bool>& fixed);

}  // namespace ravelo
