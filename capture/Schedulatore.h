#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "foundation/DateTime.h"

namespace ravelo {

// An unattended capture series: NumScreens shots Interval milliseconds apart from a start time
// of day, on the ticked weekdays (index 0 Sunday) or on every day of a period that ends before
// StopCaptureDate (the day after its last day, both at midnight).
struct TSchedule {
  int NumScreens = 0;
  int Interval = 0;
  bool CaptureDaily = true;
  TDateTime StartCaptureTime = 0;  // only its time of day counts
  TDateTime StartCaptureDate = 0;
  TDateTime StopCaptureDate = 0;
  std::array<bool, 7> Days{};
};

// The bounds of the values read from the schedule file; an interval of 0 means none is set.
inline constexpr int kMinScheduleInterval = 500;
inline constexpr int kMaxScheduleInterval = 600000;
inline constexpr int kMaxScheduleShots = 100000;

enum class TScheduleRead { kNoFile, kRead, kDamaged, kUnreadable };

// Reads the "Settings" section; values are bounded, numbers read with "." or ",". A file whose
// section is missing or whose values do not convert is kDamaged: the values that did convert are
// in `schedule`, and the file is left as it is. A file that is there but cannot be opened is
// kUnreadable, with errno set, and `schedule` is empty.
TScheduleRead ReadSchedule(const std::string& path, TSchedule& schedule);
// Writes every key; false when the file could not be written.
bool WriteSchedule(const std::string& path, const TSchedule& schedule);

// The second of the day of a date-time (0 to 86399).
int SecondOfDay(TDateTime value);

// Whether day d is a capture day of the schedule.
bool IsCaptureDay(const TSchedule& schedule, TDateTime d);
// The wall-clock time of the next start after `now`, none when the schedule can no longer run:
// no shots or no interval, no weekday ticked, or a period that has ended. A period that has not
// begun yet is counted down day by day, and each start judged by IsCaptureDay.
std::optional<TDateTime> NextAlarm(const TSchedule& schedule, TDateTime now);
// The day of the next run, for the status row.
TDateTime NextSessionDate(const TSchedule& schedule, TDateTime now);

// What a scheduled run does through the main window.
struct TSchedulerHost {
  std::function<void()> StartSeries;
  // Takes one shot; false when captures are not allowed now (a job holds the catalog), and the
  // shot is tried again on the next tick.
  std::function<bool()> Shoot;
  std::function<void()> StopSeries;
  std::function<void()> Changed;
};

// Counts down to the next start, aiming at its wall-clock time (so that no drift builds up and
// a clock set back or forward is followed), then runs the shots.
class TSchedulatore : public QObject {
 public:
  explicit TSchedulatore(TSchedulerHost host, QObject* parent = nullptr);

  const TSchedule& Schedule() const { return schedule_; }
  // Reads the file and arms, unless it is damaged or unreadable; a running scheduled series is
  // ended first. Returns the read status, with errno kept from the read when unreadable.
  TScheduleRead Load(const std::string& path);
  // Arms for the next start; false when the schedule cannot run (the alarm is then off).
  bool Arm();
  bool Armed() const { return alarm_.has_value(); }
  // Stops everything without ending a run through the host: the program is closing.
  void Disarm();
  std::optional<TDateTime> AlarmTime() const { return alarm_; }
  bool RunRunning() const { return running_; }

  // The once-a-second check of the alarm and the shot timer's tick; public for tests.
  void AlarmTick();
  void TimerTick();

 private:
  void AlarmFired();
  void EndRun();

  TSchedulerHost host_;
  TSchedule schedule_;
  std::optional<TDateTime> alarm_;
  QTimer alarmTimer_;
  QTimer shotTimer_;
  int shots_ = 0;
  bool running_ = false;
};

}  // namespace ravelo
