/*
 * Stores a capture schedule in an INI file, computes its next start and runs the series with two
 * timers. Date-times count days, with the time of day as the fraction. Arm sets the alarm and
 * starts the one-second timer, whose AlarmTick either starts a run or aims at the next start.
 * During a run the shot timer calls the host until the count is reached; then the run ends and the
 * alarm is set again.
 */
#include "capture/Schedulatore.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/Clock.h"
#include "foundation/IniFile.h"

namespace ravelo {
namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kDayKeys[7] = {"CaptureSunday",   "CaptureMonday", "CaptureTuesday", "CaptureWednesday",
                                     "CaptureThursday", "CaptureFriday", "CaptureSaturday"};
constexpr int kSecondsPerDay = 86400;
// 31 December 9999, the last day the date-times can hold.
constexpr TDateTime kLastDay = 2958465;
// A start found more than this late (the clock was set forward past it, or the machine slept)
// is skipped: the run would come at a time nobody chose.
constexpr double kLateStartDays = 60.0 / kSecondsPerDay;

TDateTime Day(TDateTime value) { return std::floor(value); }

int WeekDay(TDateTime value) {  // 0 Sunday; day 0 was a Saturday
  // Day 0 gives 6 (Saturday) and day 1 gives 0 (Sunday). The remainder is at least -6, so adding 6
  // keeps negative days in range too.
  return static_cast<int>((static_cast<long long>(Day(value)) % 7 + 6) % 7);
}

// A number of the file, with "." or ",", or nothing when the text is not one.
std::optional<double> ReadNumber(const TIniFile& ini, const char* key) {
  std::string text = ini.ReadString(kSection, key, "0");
  std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // The whole text must be a finite number: "12x", an empty text and "inf" are all rejected.
  if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

int SecondOfDay(TDateTime value) {
  const double fraction = value - std::floor(value);
  // The small addition lifts a fraction that falls just short of a second: 8:00 stored as slightly
  // under 1/3 still gives 28800. The remainder turns a value rounded up to 86400 into 0.
  return static_cast<int>(std::floor(fraction * kSecondsPerDay + 0.0005)) % kSecondsPerDay;
}

TScheduleRead ReadSchedule(const std::string& path, TSchedule& schedule) {
  schedule = TSchedule{};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // The trial open exists to tell a missing file from one that cannot be read, through errno.
  if (!file) return errno == ENOENT ? TScheduleRead::kNoFile : TScheduleRead::kUnreadable;
  std::fclose(file);
  const TIniFile ini(path);
  bool damaged = !ini.SectionExists(kSection);
  // Text that is no number marks the file damaged and counts as 0; a number out of range is just
  // clamped.
  const auto number = [&](const char* key, double low, double high) {
    const std::optional<double> value = ReadNumber(ini, key);
    if (!value) damaged = true;
    return std::clamp(value.value_or(0), low, high);
  };
  schedule.NumScreens = static_cast<int>(number("NumScreens", 0, kMaxScheduleShots));
  const int interval = static_cast<int>(number("Interval", 0, kMaxScheduleInterval));
  // Zero stays zero, which NextAlarm takes as nothing to run; smaller positive values rise to the
  // minimum.
  schedule.Interval = interval <= 0 ? 0 : std::max(interval, kMinScheduleInterval);
  schedule.StartCaptureTime = number("StartCaptureTime", 0, kLastDay);
  schedule.StartCaptureDate = number("StartCaptureDate", 0, kLastDay);
  schedule.StopCaptureDate = number("StopCaptureDate", 0, kLastDay + 1);
  const auto flag = [&](const char* key) {
    QString text = QString::fromStdString(ini.ReadString(kSection, key, "False")).toUpper();
    if (text != "TRUE" && text != "FALSE") damaged = true;
    return text == "TRUE";
  };
  schedule.CaptureDaily = flag("CaptureDaily");
  for (int d = 0; d < 7; ++d) schedule.Days[d] = flag(kDayKeys[d]);
  return damaged ? TScheduleRead::kDamaged : TScheduleRead::kRead;
}

bool WriteSchedule(const std::string& path, const TSchedule& schedule) {
  TIniFile ini(path);
  // The first failed write stops the chain, and the remaining keys are not attempted.
  bool written = ini.WriteString(kSection, "NumScreens", std::to_string(schedule.NumScreens)) &&
                 ini.WriteString(kSection, "Interval", std::to_string(schedule.Interval)) &&
                 ini.WriteString(kSection, "StartCaptureTime", NumberText(schedule.StartCaptureTime)) &&
                 ini.WriteString(kSection, "StartCaptureDate", NumberText(schedule.StartCaptureDate)) &&
                 ini.WriteString(kSection, "StopCaptureDate", NumberText(schedule.StopCaptureDate)) &&
                 ini.WriteString(kSection, "CaptureDaily", schedule.CaptureDaily ? "True" : "False");
  for (int d = 0; d < 7 && written; ++d)
    written = ini.WriteString(kSection, kDayKeys[d], schedule.Days[d] ? "True" : "False");
  return written;
}

bool IsCaptureDay(const TSchedule& schedule, TDateTime d) {
  // In daily mode the weekday alone decides; the start and stop dates are not looked at.
  if (schedule.CaptureDaily) return schedule.Days[WeekDay(d)];
  return schedule.StartCaptureDate <= d && d <= schedule.StopCaptureDate;
}

std::optional<TDateTime> NextAlarm(const TSchedule& schedule, TDateTime now) {
  if (schedule.NumScreens <= 0 || schedule.Interval <= 0) return std::nullopt;
  if (schedule.CaptureDaily && std::none_of(schedule.Days.begin(), schedule.Days.end(), [](bool d) { return d; }))
    return std::nullopt;
  const int start = SecondOfDay(schedule.StartCaptureTime);
  // A start second equal to the present one counts as passed. With a start at 8:00, day 45000 at
  // 6:00 gives 45000.333, and at noon 45001.333. The weekday is not checked here; AlarmTick does
  // that when the time comes.
  const TDateTime day = SecondOfDay(now) < start ? Day(now) : Day(now) + 1;
  const TDateTime alarm = day + static_cast<double>(start) / kSecondsPerDay;
  if (!schedule.CaptureDaily && alarm > schedule.StopCaptureDate) return std::nullopt;
  return alarm;
}

TDateTime NextSessionDate(const TSchedule& schedule, TDateTime now) {
  if (!schedule.CaptureDaily) return schedule.StartCaptureDate > now ? schedule.StartCaptureDate : now;
  const bool beforeStart = SecondOfDay(now) < SecondOfDay(schedule.StartCaptureTime);
  // Step 7 reaches today's weekday again, for a schedule with just this day whose start has
  // passed.
  for (int k = 0; k <= 7; ++k)
    if (schedule.Days[(WeekDay(now) + k) % 7] && (k > 0 || beforeStart)) return now + k;
  // Reached when no weekday is chosen.
  return EncodeDate(2099, 12, 31);
}

TSchedulatore::TSchedulatore(TSchedulerHost host, QObject* parent) : QObject(parent), host_(std::move(host)) {
  alarmTimer_.setInterval(1000);
  connect(&alarmTimer_, &QTimer::timeout, this, &TSchedulatore::AlarmTick);
  connect(&shotTimer_, &QTimer::timeout, this, &TSchedulatore::TimerTick);
}

TScheduleRead TSchedulatore::Load(const std::string& path) {
  // The host is told to stop before the schedule of the running series is replaced.
  if (running_) EndRun();
  const TScheduleRead read = ReadSchedule(path, schedule_);
  // What could be read stays for the dialog, but nothing runs on a damaged schedule.
  const int error = errno;
  if (read == TScheduleRead::kDamaged || read == TScheduleRead::kUnreadable)
    Disarm();
  else
    Arm();
  // Arming may change errno, so the value left by ReadSchedule is put back for the caller.
  errno = error;
  return read;
}

bool TSchedulatore::Arm() {
  alarm_ = NextAlarm(schedule_, Now());
  if (alarm_)
    alarmTimer_.start();
  else
    alarmTimer_.stop();
  return alarm_.has_value();
}

// Unlike EndRun, this does not call the host's StopSeries.
void TSchedulatore::Disarm() {
  alarm_.reset();
  alarmTimer_.stop();
  shotTimer_.stop();
  running_ = false;
}

void TSchedulatore::AlarmTick() {
  if (!alarm_ || running_) return;
  const TDateTime now = Now();
  // NextAlarm aims about one day ahead at most, so a longer wait cannot be a normal one.
  if (now < *alarm_) {
    // The clock was set back by more than a day: aim at the next start from now instead.
    if (*alarm_ - now > 1 + kLateStartDays) Arm();
    return;
  }
  // A start that is late or on a day not chosen is passed over, and Arm aims at the following one.
  const bool late = now - *alarm_ > kLateStartDays;
  if (!late && IsCaptureDay(schedule_, now))
    AlarmFired();
  else
    Arm();
}

void TSchedulatore::AlarmFired() {
  alarm_.reset();
  alarmTimer_.stop();
  running_ = true;
  shots_ = 0;
  host_.StartSeries();
  // The first shot comes one interval after the series starts, not at once.
  shotTimer_.start(schedule_.Interval);
}

void TSchedulatore::TimerTick() {
  if (!running_) return;
  if (shots_ < schedule_.NumScreens) {
    // A shot that fails is not counted, so the next tick tries again. With NumScreens 3 and no
    // failures, ticks 1 to 3 shoot and tick 4 ends the run.
    if (host_.Shoot()) ++shots_;
    return;
  }
  EndRun();
  Arm();
  // Called last, so the host already finds the run ended and the next alarm set.
  host_.Changed();
}

void TSchedulatore::EndRun() {
  shotTimer_.stop();
  running_ = false;
  host_.StopSeries();
}

}  // namespace ravelo
