/*
 * Tests the capture schedule at three levels: its file, the functions that work out alarms and
 * capture days from a given time, and the scheduler that acts on them. The scheduler tests run on
 * a fixed clock that they move themselves. A schedule goes through a file into the scheduler,
 * ticks follow the clock, and the scheduler's callbacks write words into a log whose exact text
 * shows what ran and in which order. The clock is set before a schedule is loaded, because the
 * alarm depends on the current time.
 */
#include "capture/Schedulatore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <sys/stat.h>

#include "foundation/Clock.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// A TDateTime counts days, with the time of day as the fraction: 18:00 adds 0.75, and one second
// is 1 / 86400.
TDateTime At(int year, int month, int day, int hour, int minute, int second = 0) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// Monday 2 March 2026 is the week's reference.
TSchedule MondaysAtNine() {
  TSchedule s;
  s.NumScreens = 3;
  s.Interval = 1000;
  s.StartCaptureTime = EncodeTime(9, 0, 0, 0);
  // Index 1 is Monday. CaptureDaily keeps its default, which leaves the schedule in weekday mode.
  s.Days[1] = true;
  return s;
}

TSchedule PeriodFirstToThirdMarchAtSix() {
  TSchedule s;
  s.NumScreens = 2;
  s.Interval = 500;
  s.CaptureDaily = false;
  s.StartCaptureTime = EncodeTime(18, 0, 0, 0);
  s.StartCaptureDate = EncodeDate(2026, 3, 1);
  // The stop date is the first day without a run: 4 March makes 3 March the last one.
  s.StopCaptureDate = EncodeDate(2026, 3, 4);
  return s;
}

TEST(Schedule, FileReadBackAsWrittenAndBoundedWhenEdited) {
  test::TempDir dir;
  const std::string path = dir.Path() + "Schedulator.scd";
  // The same object serves every read below, so a value left over from an earlier read would show
  // up as a wrong field.
  TSchedule read;
  EXPECT_EQ(ReadSchedule(path, read), TScheduleRead::kNoFile);
  const TSchedule written = PeriodFirstToThirdMarchAtSix();
  ASSERT_TRUE(WriteSchedule(path, written));
  ASSERT_EQ(ReadSchedule(path, read), TScheduleRead::kRead);
  EXPECT_EQ(read.NumScreens, 2);
  EXPECT_EQ(read.Interval, 500);
  EXPECT_FALSE(read.CaptureDaily);
  EXPECT_DOUBLE_EQ(read.StartCaptureTime, written.StartCaptureTime);
  EXPECT_DOUBLE_EQ(read.StartCaptureDate, written.StartCaptureDate);
  EXPECT_DOUBLE_EQ(read.StopCaptureDate, written.StopCaptureDate);

  struct Case {
    const char* numScreens;
    const char* interval;
    const char* time;
    int shots, ms;
    double start;
    TScheduleRead status;
  };
  // Numbers out of range are bounded and the file still counts as read: an interval of 1 becomes
  // 500, 99999999 becomes 600000, and -3 shots become 0. An interval of 0 stays 0 and is not
  // raised to 500. Only a value that cannot be taken as a number, such as abc or the overflowing
  // 1e400, makes the file damaged; that field becomes 0 and the others keep what was read. A
  // decimal comma is accepted as well as a point.
  for (const Case& c : {Case{"5", "1", "0,375", 5, 500, 0.375, TScheduleRead::kRead},
                        Case{"-3", "99999999", "0.5", 0, 600000, 0.5, TScheduleRead::kRead},
                        Case{"9999999", "0", "1e400", 100000, 0, 0, TScheduleRead::kDamaged},
                        Case{"abc", "1000", "0.25", 0, 1000, 0.25, TScheduleRead::kDamaged}}) {
    SCOPED_TRACE(c.numScreens);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read.
    std::ofstream(path) << "[Settings]\r\nNumScreens=" << c.numScreens << "\r\nInterval=" << c.interval
                        << "\r\nStartCaptureTime=" << c.time
                        << "\r\nStartCaptureDate=0\r\nStopCaptureDate=0\r\nCaptureDaily=true\r\n";
    EXPECT_EQ(ReadSchedule(path, read), c.status);
    EXPECT_EQ(read.NumScreens, c.shots);
    EXPECT_EQ(read.Interval, c.ms);
    EXPECT_DOUBLE_EQ(read.StartCaptureTime, c.start);
    EXPECT_TRUE(read.CaptureDaily);
  }
}

// A schedule file that is there but cannot be read is told apart from a missing one, with the
// reason, and nothing of it is scheduled.
TEST(Schedule, FileThatCannotBeReadIsNotTakenForAMissingOne) {
  test::TempDir dir;
  const std::string path = dir.Path() + "Schedulator.scd";
  ASSERT_TRUE(WriteSchedule(path, PeriodFirstToThirdMarchAtSix()));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  test::BoundByFilePermissions bound;
  // Root reads a file whatever its mode, so the test goes on only where permissions bind the
  // process.
  ASSERT_TRUE(bound.Binding());
  TSchedule read;
  // A value other than 0 beforehand shows that the failed read clears the schedule; errno is
  // cleared so that EACCES must come from that read.
  read.NumScreens = 7;
  errno = 0;
  EXPECT_EQ(ReadSchedule(path, read), TScheduleRead::kUnreadable);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(read.NumScreens, 0);
}

TEST(Schedule, NextAlarmInWeekdayAndPeriodMode) {
  const TSchedule mondays = MondaysAtNine(), period = PeriodFirstToThirdMarchAtSix();
  struct Case {
    const char* name;
    const TSchedule* schedule;
    TDateTime now;
    std::optional<TDateTime> alarm;
  };
  // The alarm is simply the next start time, on whatever day: in Monday mode it also falls on
  // Tuesday 3 March or Sunday 8 March, and before the period on 28 February. Whether that day
  // captures is a separate question, answered by IsCaptureDay. A start equal to the current time
  // counts as passed. Only after the start on the period's last day is there no alarm at all.
  for (const Case& c : {
           Case{"before the start", &mondays, At(2026, 3, 2, 8, 59, 59), At(2026, 3, 2, 9, 0)},
           Case{"at the start: tomorrow", &mondays, At(2026, 3, 2, 9, 0), At(2026, 3, 3, 9, 0)},
           Case{"over midnight", &mondays, At(2026, 3, 7, 23, 59, 59), At(2026, 3, 8, 9, 0)},
           Case{"period running", &period, At(2026, 3, 2, 10, 0), At(2026, 3, 2, 18, 0)},
           Case{"period, start passed", &period, At(2026, 3, 2, 19, 0), At(2026, 3, 3, 18, 0)},
           Case{"period not begun: counted down", &period, At(2026, 2, 28, 10, 0), At(2026, 2, 28, 18, 0)},
           Case{"period over", &period, At(2026, 3, 3, 19, 0), std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    const auto alarm = NextAlarm(*c.schedule, c.now);
    ASSERT_EQ(alarm.has_value(), c.alarm.has_value());
    if (alarm) {
      // The tolerance is a tenth of a second, since sums of day fractions are not exact.
      EXPECT_NEAR(*alarm, *c.alarm, 0.1 / 86400);
    }
  }
  // At 8:00 the start is still ahead, so only the missing weekday, and then the zero interval, can
  // take the alarm away.
  TSchedule none = mondays;
  none.Days[1] = false;
  EXPECT_EQ(NextAlarm(none, At(2026, 3, 2, 8, 0)), std::nullopt);
  none = mondays;
  none.Interval = 0;
  EXPECT_EQ(NextAlarm(none, At(2026, 3, 2, 8, 0)), std::nullopt);

  EXPECT_TRUE(IsCaptureDay(mondays, At(2026, 3, 9, 9, 0)));
  EXPECT_FALSE(IsCaptureDay(mondays, At(2026, 3, 10, 9, 0)));
  EXPECT_TRUE(IsCaptureDay(period, At(2026, 3, 3, 18, 0)));  // the last day counts
  EXPECT_FALSE(IsCaptureDay(period, At(2026, 2, 28, 18, 0)));
  // Unlike the alarm, the session date skips days without a capture: at 10:00 on Monday the 9:00
  // start has passed, so it is Monday the 9th. The floor drops any time of day from the
  // comparison.
  EXPECT_DOUBLE_EQ(std::floor(NextSessionDate(mondays, At(2026, 3, 2, 10, 0))), EncodeDate(2026, 3, 9));
  EXPECT_DOUBLE_EQ(std::floor(NextSessionDate(mondays, At(2026, 3, 2, 8, 0))), EncodeDate(2026, 3, 2));
  EXPECT_DOUBLE_EQ(NextSessionDate(period, At(2026, 2, 20, 8, 0)), EncodeDate(2026, 3, 1));
}

// Holds a scheduler with its clock and log. The clock is installed for the whole program, so the
// destructor takes it back before the member is destroyed.
class SchedulerRun : public ::testing::Test {
 protected:
  SchedulerRun() { SetClock(&clock_); }
  ~SchedulerRun() override { SetClock(nullptr); }

  // Goes through the same scheduler each time, so a second call replaces the schedule while a run
  // may still be going on.
  TSchedulatore& Scheduler(const TSchedule& schedule) {
    WriteSchedule(dir_.Path() + "s.scd", schedule);
    scheduler_.Load(dir_.Path() + "s.scd");
    return scheduler_;
  }
  // Lets the clock reach `to` second by second, ticking the alarm, and the shot timer once a
  // second while a run goes on.
  void RunUntil(TDateTime to) {
    // Half a second of slack keeps the rounding of many added seconds from causing one step too
    // many.
    while (clock_.Now() < to - 0.5 / 86400) {
      clock_.Set(clock_.Now() + 1.0 / 86400);
      // The shot timer comes before the alarm, so a run that AlarmTick starts gets its first
      // TimerTick a second later.
      if (scheduler_.RunRunning()) scheduler_.TimerTick();
      scheduler_.AlarmTick();
    }
  }

  test::TempDir dir_;
  FixedClock clock_{0};
  std::string log_;
  bool allowed_ = true;
  // Declared last because its callbacks use the log and the flag above, which must outlive it. A
  // shot callback that returns false tells the scheduler that no shot was taken.
  TSchedulatore scheduler_{{[this] { log_ += "start "; },
                            [this] {
                              if (!allowed_) return false;
                              log_ += "shot ";
                              return true;
                            },
                            [this] { log_ += "stop "; }, [this] { log_ += "changed "; }}};
};

TEST_F(SchedulerRun, MondayRunThenOtherDaysCaptureNothing) {
  clock_.Set(At(2026, 3, 2, 8, 59, 58));
  TSchedulatore& s = Scheduler(MondaysAtNine());
  ASSERT_TRUE(s.Armed());
  RunUntil(At(2026, 3, 2, 9, 0, 10));
  EXPECT_EQ(log_, "start shot shot shot stop changed ");
  // The alarm moves on to Tuesday, where it passes without a start and moves on again to
  // Wednesday.
  EXPECT_NEAR(*s.AlarmTime(), At(2026, 3, 3, 9, 0), 0.1 / 86400);
  log_.clear();
  clock_.Set(At(2026, 3, 3, 8, 59, 58));
  RunUntil(At(2026, 3, 3, 9, 0, 5));
  EXPECT_EQ(log_, "");
  EXPECT_NEAR(*s.AlarmTime(), At(2026, 3, 4, 9, 0), 0.1 / 86400);
}

TEST_F(SchedulerRun, ClockSetBackOrForwardAndAJobHoldingTheCatalog) {
  clock_.Set(At(2026, 3, 2, 8, 0));
  TSchedulatore& s = Scheduler(MondaysAtNine());
  // Set forward past the start: that run is skipped, not taken late.
  clock_.Set(At(2026, 3, 2, 11, 0));
  s.AlarmTick();
  EXPECT_EQ(log_, "");
  EXPECT_NEAR(*s.AlarmTime(), At(2026, 3, 3, 9, 0), 0.1 / 86400);
  // Set back two days, to a Monday morning: the start of that day is aimed at.
  clock_.Set(At(2026, 3, 2, 8, 59, 59) - 7);
  s.AlarmTick();
  EXPECT_NEAR(*s.AlarmTime(), At(2026, 2, 23, 9, 0), 0.1 / 86400);
  // A job holds the catalog for the first seconds: the shots wait, none is lost.
  allowed_ = false;
  RunUntil(At(2026, 2, 23, 9, 0, 3));
  EXPECT_EQ(log_, "start ");
  allowed_ = true;
  // The refused ticks do not count towards the three shots, so the run still takes all of them.
  RunUntil(At(2026, 2, 23, 9, 0, 10));
  EXPECT_EQ(log_, "start shot shot shot stop changed ");
}

TEST_F(SchedulerRun, PeriodRunsOnItsDaysAndSavingDuringARunEndsIt) {
  clock_.Set(At(2026, 2, 28, 17, 59, 58));
  TSchedulatore& s = Scheduler(PeriodFirstToThirdMarchAtSix());
  RunUntil(At(2026, 2, 28, 18, 0, 5));
  EXPECT_EQ(log_, "");  // before the period
  clock_.Set(At(2026, 3, 3, 17, 59, 58));
  s.AlarmTick();  // the days between were skipped, as the clock jumped
  // Stops after one of the two shots, so that the next load meets a run still going on.
  RunUntil(At(2026, 3, 3, 18, 0, 1));
  EXPECT_EQ(log_, "start shot ");
  Scheduler(MondaysAtNine());
  // A run cut short by a load logs its stop but not the change that follows a finished run.
  EXPECT_EQ(log_, "start shot stop ");
  EXPECT_FALSE(s.RunRunning());
  EXPECT_TRUE(s.Armed());
}

TEST_F(SchedulerRun, DamagedFileIsReportedAndKept) {
  const std::string path = dir_.Path() + "s.scd";
  std::ofstream(path) << "[Settings]\r\nNumScreens=three\r\nInterval=1000\r\n";
  EXPECT_EQ(scheduler_.Load(path), TScheduleRead::kDamaged);
  EXPECT_FALSE(scheduler_.Armed());
  EXPECT_EQ(scheduler_.Schedule().Interval, 1000);  // what could be read stays for the dialog
  // Compared byte for byte, line ends included, so loading must not write the file again.
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Settings]\r\nNumScreens=three\r\nInterval=1000\r\n");
}

}  // namespace
}  // namespace ravelo
