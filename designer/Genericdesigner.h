#pragma once

#include <QPoint>
#include <QRect>

#include <string>
#include <vector>

namespace ravelo {

// The number the next object of refBase is given: 1 + the largest number that ends a caption
// whose text before its trailing digits is refBase (1 when none). Captions without trailing
// digits, and numbers too large to add one to, do not count.
int CalcolaRefIndex(const std::string& refBase, const std::vector<std::string>& captions);

// Whether an object's rectangle lies strictly inside the rubber band spanned by two corners
// given in any order.
bool IsInsideBand(const QRect& object, QPoint corner1, QPoint corner2);

}  // namespace ravelo
