#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DateTime.h"
#include "foundation/StringList.h"

// Small helpers of the support library: time stamps and the boxed integer that list entries
// carry.
namespace ravelo {

// An integer carried as the object of a string-list entry.
class TOggettoIntero : public TObject {
 public:
  explicit TOggettoIntero(std::int32_t value) : Value(value) {}
  std::int32_t Value;
};

// Frees the object a variable holds and leaves the variable empty.
template <typename T>
void FreeAndNilObject(std::unique_ptr<T>& object) {
  object.reset();
}

// "%04d%02d%02d%02d%02d%02d%03d": 17 digits, year to millisecond.
std::string MakeTimestamp(TDateTime value);
// Compares times of day only: the difference of the first differing part (hours, minutes,
// seconds, and milliseconds when asked); 0 when all are equal.
int TimeDifference(TDateTime a, TDateTime b, bool withMilliseconds);

}  // namespace ravelo
