#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "renderers/Canvas.h"

namespace ravelo {

// The vector store of a vector shape: at most 16 vectors of at most 32 points.
inline constexpr int kMaxUserVectors = 16;
inline constexpr int kMaxUserVectorPoints = 32;
// The widest pen a vector's attributes may name; wider ones leave the shape's own style.
inline constexpr int kMaxUserVectorPenWidth = 1000;

// One point as fractions of the drawing box: 0 is the left column (top row), 1 the right
// column (bottom row).
struct TVectorPoint {
  double x = 0;
  double y = 0;
  bool operator==(const TVectorPoint&) const = default;
};

// How one vector is drawn: its pen, its brush, and whether it is an open polyline.
struct TVectorStyle {
  TPen pen;
  TBrush brush;
  bool polyline = false;
  bool operator==(const TVectorStyle&) const = default;
};

struct TUserVector {
  TVectorStyle style;
  std::vector<TVectorPoint> points;
  bool operator==(const TUserVector&) const = default;
};


// Parses a line "attributes=x1,y1,x2,y2,..." into vector. Attributes are six integers (pen
// colour, pen style, pen width, brush colour, brush style, polyline flag > 0); anything else
// gives the vector ownStyle. The coordinates are real numbers with "." as the decimal
// separator whatever the locale; a part that is empty, odd, longer than the store holds or not
// all numbers leaves the vector's points as they were. A line without "=" changes nothing
// and returns false.
bool ParseUserVector(std::string_view line, const TVectorStyle& ownStyle, TUserVector& vector);

}  // namespace ravelo
