/*
 * Converts between calendar fields, the day number of TDateTime, Unix seconds and regional text.
 * Dates pass through a count of days from 1970-01-01, which kEpochOffsetDays shifts to the origin
 * of 30 December 1899. The Unix and text conversions build on the encoding and decoding functions.
 * Encoding checks no ranges, so unchecked fields need IsValidDate first.
 */
#include "foundation/DateTime.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <ctime>

namespace ravelo {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 0001-01-01 to the given date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so that a leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2;
  // Taking off 399 first makes the truncating division round down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days since 1 March: April counts as month 1 and gives (153 + 2) / 5 = 31, the length of March.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;  // days since 1970-01-01
}

// Undoes DaysFromCivil. For z = 0 the shifted 719468 gives era 4, yoe 369, doy 306 and mp 10,
// hence 1 January, and the year moves on to 1970.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// This is -25569, so EncodeDate(1970, 1, 1) gives 25569.
const std::int64_t kEpochOffsetDays = DaysFromCivil(1899, 12, 30);

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// The month indexes the table, so it must be 1 to 12; IsValidDate tests it before calling here.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

TDateTime EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpochOffsetDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<double>(ms) / kMsPerDay;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
  const TDateTime date = EncodeDate(p.year, p.month, p.day);
  const TDateTime time = EncodeTime(p.hour, p.minute, p.second, p.millisecond);
  // Before the epoch the fraction still counts forward from midnight, as the stored form does.
  return date >= 0 ? date + time : date - time;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  const double days = std::trunc(value);
  // The sign of the fraction is dropped: -1.25 is day -1, 29 December 1899, at 06:00, as
  // EncodeDateTime forms it.
  std::int64_t ms = std::llround(std::fabs(value - days) * kMsPerDay);
  std::int64_t whole = static_cast<std::int64_t>(days);
  // Rounding can fill a whole day: 1.9999999999 gives 86400000 ms, which becomes midnight of day 2
  // instead of hour 24.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    whole += value >= 0 ? 1 : -1;
  }
  DateTimeParts p;
  CivilFromDays(whole + kEpochOffsetDays, p.year, p.month, p.day);
  p.millisecond = static_cast<int>(ms % 1000);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.hour = static_cast<int>(ms / 3600000);
  return p;
}

TDateTime FromUnixTime(std::int64_t seconds, int milliseconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, milliseconds});
}

std::int64_t ToUnixTime(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  std::tm local{};
  local.tm_year = p.year - 1900;
  local.tm_mon = p.month - 1;
  local.tm_mday = p.day;
  local.tm_hour = p.hour;
  local.tm_min = p.minute;
  local.tm_sec = p.second;
  // A negative flag lets mktime decide whether daylight saving time applies. The milliseconds are
  // dropped.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

namespace {

QString RegionalDateFormat() {
  QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  // A two-digit year would lose the century when the text is read back. The test keeps a format
  // that already has four digits from being doubled.
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

}  // namespace

std::string RegionalDateText(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return QDate(p.year, p.month, p.day).toString(RegionalDateFormat()).toStdString();
}

// Surrounding blanks are ignored, and value stays untouched when the text does not parse.
bool TryRegionalDateText(const std::string& text, TDateTime& value) {
  const QDate date = QDate::fromString(QString::fromStdString(text).trimmed(), RegionalDateFormat());
  if (!date.isValid()) return false;
  value = EncodeDate(date.year(), date.month(), date.day());
  return true;
}

std::string RegionalTimeText(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return QTime(p.hour, p.minute, p.second, p.millisecond).toString(QStringLiteral("HH:mm:ss")).toStdString();
}

}  // namespace ravelo
