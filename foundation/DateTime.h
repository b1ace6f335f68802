#pragma once

#include <cstdint>
#include <string>

namespace ravelo {

// A point in time as days since 30 December 1899 with the time of day as the fraction,
// the representation that the catalog tables and settings store.
using TDateTime = double;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TDateTime EncodeDateTime(const DateTimeParts& parts);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
// Rounds to the nearest millisecond, as the time of day is stored with that precision.
DateTimeParts DecodeDateTime(TDateTime value);

bool IsValidDate(int year, int month, int day);
int DaysInMonth(int year, int month);

// Conversions to and from seconds since the Unix epoch, in local time.
TDateTime FromUnixTime(std::int64_t seconds, int milliseconds = 0);
std::int64_t ToUnixTime(TDateTime value);

// The user's regional short date and long time texts.
std::string RegionalDateText(TDateTime value);
std::string RegionalTimeText(TDateTime value);
// Reads a date written by RegionalDateText (the time of day 0); false when text is not one.
bool TryRegionalDateText(const std::string& text, TDateTime& value);

}  // namespace ravelo
