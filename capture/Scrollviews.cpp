#include "capture/Scrollviews.h"

#include <algorithm>
#include <cstring>

namespace ravelo {
namespace {

// The widest scroll bar (with the frame beside it) that a row is also compared without.
constexpr int kMostBarWidth = 32;

const std::uint8_t* Row(const TRawBMP& view, int y) { return view.Bits() + static_cast<std::size_t>(y) * view.RowInc(); }

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// A key that was typed changes the line it was typed on (two, when the line wraps) and leaves
// everything else where it was; a key that scrolls moves every line that shows.
bool ChangedInPlace(const TRawBMP& before, const TRawBMP& after) {
  if (before.Width() != after.Width() || before.Height() != after.Height()) return false;
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(before.Width());
  int first = -1, last = -1;
  for (int y = 0; y < before.Height(); ++y) {
    if (std::memcmp(Row(before, y), Row(after, y), rowBytes) == 0) continue;
    if (first < 0) first = y;
    last = y;
  }
  return first >= 0 && (last - first + 1) * 8 <= before.Height();
}

}  // namespace

bool ViewsAgree(const TRawBMP& a, const TRawBMP& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  // A caret of a few pixels across a line's height blinks on and off between two looks.
  const std::int64_t allowed = std::max<std::int64_t>(64, std::int64_t{a.Width()} * a.Height() / 1000);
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

PageKeyOutcome JudgePageKey(std::span<const std::unique_ptr<TRawBMP>> taken, const TRawBMP& next) {
  if (taken.empty()) return PageKeyOutcome::kScrolled;
  if (ViewsAgree(*taken.back(), next)) return PageKeyOutcome::kNothingMoved;
  for (std::size_t i = 0; i + 1 < taken.size(); ++i)
    if (ViewsAgree(*taken[i], next)) return PageKeyOutcome::kCameBack;
  if (ChangedInPlace(*taken.back(), next)) return PageKeyOutcome::kChangedInPlace;
  return PageKeyOutcome::kScrolled;
}

TViewRows::TViewRows(const TRawBMP& view) : width_(view.Width()) {
  const int kept = view.Width() - std::min(view.Width() / 8, kMostBarWidth);
  whole_.resize(static_cast<std::size_t>(view.Height()));
  trimmed_.resize(whole_.size());
  for (int y = 0; y < view.Height(); ++y) {
    whole_[static_cast<std::size_t>(y)] = Hash(Row(view, y), 3 * static_cast<std::size_t>(view.Width()));
    trimmed_[static_cast<std::size_t>(y)] = Hash(Row(view, y), 3 * static_cast<std::size_t>(kept));
  }
}

bool TViewRows::Same(int y, const TViewRows& other, int otherY) const {
  const auto a = static_cast<std::size_t>(y), b = static_cast<std::size_t>(otherY);
  return whole_[a] == other.whole_[b] || trimmed_[a] == other.trimmed_[b];
}

std::vector<bool> FixedRows(std::span<const TViewRows> pages) {
  if (pages.size() < 2) return std::vector<bool>(pages.empty() ? 0 : static_cast<std::size_t>(pages[0].Height()));
  const int height = pages[0].Height();
  std::vector<bool> fixed(static_cast<std::size_t>(height), true);
  for (const TViewRows& page : pages.subspan(1)) {
    if (page.Height() != height || page.Width() != pages[0].Width()) return std::vector<bool>(fixed.size());
    for (int y = 0; y < height; ++y)
      if (!page.Same(y, pages[0], y)) fixed[static_cast<std::size_t>(y)] = false;
  }
  return fixed;
}

std::optional<int> OffsetInPage(const TViewRows& page, const TViewRows& view, const std::vector<bool>& fixed) {
  if (page.Width() != view.Width() || page.Height() != view.Height()) return std::nullopt;
  const int height = page.Height();
  const auto isFixed = [&](int y) { return static_cast<std::size_t>(y) < fixed.size() && fixed[static_cast<std::size_t>(y)]; };
  std::vector<int> scrolling;
  for (int y = 0; y < height; ++y)
    if (!isFixed(y)) scrolling.push_back(y);
  const std::size_t leastOverlap = std::max<std::size_t>(scrolling.size() / 8, 1);
  // nullopt when the overlap at the offset is too small to tell.
  const auto matches = [&](int offset) -> std::optional<bool> {
    std::size_t compared = 0, same = 0;
    for (int y : scrolling) {
      const int inPage = y + offset;
      if (inPage < 0 || isFixed(inPage)) continue;
      if (inPage >= height) break;
      ++compared;
      same += view.Same(y, page, inPage);
    }
    if (compared < leastOverlap) return std::nullopt;
    return same * 10 >= compared * 9;
  };
  for (int distance = 0; distance < height; ++distance) {
    const auto below = matches(distance), above = matches(-distance);
    if (below.value_or(false)) return distance;
    if (above.value_or(false)) return -distance;
    if (!below && !above) break;
  }
  return std::nullopt;
}

}  // namespace ravelo
