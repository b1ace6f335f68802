/*
 * Checks the conversions between calendar parts, serial day numbers, Unix time and date text, and
 * the clock that tests can pin.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

#include "foundation/Clock.h"

namespace ravelo {
namespace {

TEST(DateTime, SerialNumbersOfKnownDates) {
  // Day 0 is 30 December 1899. Before it the time still counts forward from midnight: 06:00 on day
  // -1 is -1.25, not -0.75.
  struct Case {
    DateTimeParts parts;
    double serial;
  } cases[] = {
      {{1899, 12, 30}, 0.0},
      {{1900, 1, 1}, 2.0},
      {{2000, 1, 1, 12}, 36526.5},
      {{1899, 12, 29, 6}, -1.25},
      {{2013, 5, 7, 14, 5, 9, 42}, 41401.0 + (14 * 3600 + 5 * 60 + 9 + 0.042) / 86400.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(EncodeDateTime(c.parts), c.serial, 1e-9) << c.serial;
    const DateTimeParts back = DecodeDateTime(c.serial);
    EXPECT_EQ(back.year, c.parts.year);
    EXPECT_EQ(back.month, c.parts.month);
    EXPECT_EQ(back.day, c.parts.day);
    EXPECT_EQ(back.hour, c.parts.hour);
    EXPECT_EQ(back.millisecond, c.parts.millisecond);
  }
}

TEST(DateTime, RoundsUpToTheNextDay) {
  // About nine microseconds before midnight, which rounds up into 29 February, as 2020 is a leap
  // year.
  const DateTimeParts p = DecodeDateTime(EncodeDate(2020, 2, 28) + 0.9999999999);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 0);
}

TEST(DateTime, UnixTimeRoundTrip) {
  const TDateTime t = EncodeDateTime({2024, 7, 1, 8, 30, 15});
  EXPECT_NEAR(FromUnixTime(ToUnixTime(t)), t, 1e-9);
}

TEST(DateTime, RegionalDateTextReadsBack) {
  TDateTime date = 0;
  ASSERT_TRUE(TryRegionalDateText(RegionalDateText(EncodeDateTime({2013, 5, 7, 14, 5, 9})), date));
  // The text carries no time, so 14:05:09 is lost.
  EXPECT_EQ(date, EncodeDate(2013, 5, 7));
  EXPECT_FALSE(TryRegionalDateText("not a date", date));
  EXPECT_FALSE(TryRegionalDateText("", date));
}

TEST(Clock, FixedClockPinsNow) {
  FixedClock clock(12345.5);
  SetClock(&clock);
  EXPECT_EQ(Now(), 12345.5);
  // The clock is held by address, so it must be unset before the local object ends.
  SetClock(nullptr);
  EXPECT_GT(Now(), 40000.0);
}

}  // namespace
}  // namespace ravelo
