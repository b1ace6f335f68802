/*
 * Both functions break a TDateTime into calendar parts with DecodeDateTime and work on those
 * integers.
 */
#include "foundation/Support/Supporto.h"

#include <cstdio>

namespace ravelo {

std::string MakeTimestamp(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", p.year, p.month, p.day, p.hour, p.minute,
                p.second, p.millisecond);
  return buf;
}

int TimeDifference(TDateTime a, TDateTime b, bool withMilliseconds) {
  const DateTimeParts x = DecodeDateTime(a), y = DecodeDateTime(b);
  // The result's unit is that of the part that differs: 10:59 against 11:00 gives -1, an hour,
  // though one minute lies between them.
  if (x.hour != y.hour) return x.hour - y.hour;
  if (x.minute != y.minute) return x.minute - y.minute;
  if (x.second != y.second) return x.second - y.second;
  if (withMilliseconds && x.millisecond != y.millisecond) return x.millisecond - y.millisecond;
  return 0;
}

}  // namespace ravelo
