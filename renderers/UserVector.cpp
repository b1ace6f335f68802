/*
 * Reads one vector from a text line by splitting it at the first "=" and handing the left part to
 * ParseAttributes and the right to ParsePoints. Both write their result only after the whole part
 * has passed its checks, so a bad part never leaves a half-read style or point list.
 */
#include "renderers/UserVector.h"

#include <array>

#include "foundation/Support/Supportstring.h"

namespace ravelo {
namespace {

// Six integers with a pen width from 0 to kMaxUserVectorPenWidth, or nothing.
bool ParseAttributes(std::string_view text, TVectorStyle& style) {
  const std::vector<std::string> items = SplitCommaText(text);
  if (items.size() != 6) return false;
  std::array<int, 6> v{};
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!TryStrToInt(items[i], v[i])) return false;
  if (v[2] < 0 || v[2] > kMaxUserVectorPenWidth) return false;
  // Only the low byte of a style number is kept, so 257 becomes 1.
  style.pen = TPen{v[0], static_cast<TPenStyle>(v[1] & 0xFF), v[2]};
  style.brush = TBrush{v[3], static_cast<TBrushStyle>(v[4] & 0xFF)};
  style.polyline = v[5] > 0;
  return true;
}

// The decimal separator is "." alone, so an item holding a comma (a quoted "0,5") is no number.
bool ParseFraction(const std::string& item, double& value) {
  return item.find(',') == std::string::npos && TryStrToFloat(item, value);
}

bool ParsePoints(std::string_view text, std::vector<TVectorPoint>& points) {
  const std::vector<std::string> items = SplitCommaText(text);
  if (items.empty() || items.size() % 2 != 0 || items.size() > 2 * kMaxUserVectorPoints) return false;
  // Read into a separate list so that a bad item late in the text leaves points intact.
  std::vector<TVectorPoint> read(items.size() / 2);
  for (std::size_t i = 0; i < read.size(); ++i)
    if (!ParseFraction(items[2 * i], read[i].x) || !ParseFraction(items[2 * i + 1], read[i].y)) return false;
  points = std::move(read);
  return true;
}

}  // namespace

bool ParseUserVector(std::string_view line, const TVectorStyle& ownStyle, TUserVector& vector) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  if (!ParseAttributes(line.substr(0, equals), vector.style)) vector.style = ownStyle;
  // The result is ignored on purpose: the line still counts as read, and vector keeps its earlier
  // points.
  ParsePoints(line.substr(equals + 1), vector.points);
  return true;
}

}  // namespace ravelo
