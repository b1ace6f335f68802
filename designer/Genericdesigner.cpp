#include "designer/Genericdesigner.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace ravelo {

int CalcolaRefIndex(const std::string& refBase, const std::vector<std::string>& captions) {
  int largest = 0;
  for (const std::string& caption : captions) {
    size_t digits = caption.size();
    while (digits > 0 && caption[digits - 1] >= '0' && caption[digits - 1] <= '9') --digits;
    if (digits == caption.size() || caption.compare(0, digits, refBase) != 0 || digits != refBase.size()) continue;
    int number = 0;
    const auto [end, error] = std::from_chars(caption.data() + digits, caption.data() + caption.size(), number);
    if (error == std::errc() && number < INT_MAX) largest = std::max(largest, number);
  }
  return largest + 1;
}

bool IsInsideBand(const QRect& object, QPoint corner1, QPoint corner2) {
  const int left = std::min(corner1.x(), corner2.x()), right = std::max(corner1.x(), corner2.x());
  const int top = std::min(corner1.y(), corner2.y()), bottom = std::max(corner1.y(), corner2.y());
  return object.x() > left && object.y() > top && object.x() + object.width() < right &&
         object.y() + object.height() < bottom;
}

}  // namespace ravelo
