#pragma once

#include "foundation/DateTime.h"

namespace ravelo {

// Where the program reads the current local time. Tests install a fixed clock so that dates,
// time stamps and file names come out the same in every run.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime Now() const = 0;
};

// The installed clock's time; the system clock unless a test installed another.
TDateTime Now();

// Installs clock (not owned) for the whole process; nullptr restores the system clock.
void SetClock(const Clock* clock);

class FixedClock : public Clock {
 public:
  explicit FixedClock(TDateTime now) : now_(now) {}
  TDateTime Now() const override { return now_; }
  void Set(TDateTime now) { now_ = now; }

 private:
  TDateTime now_;
};

}  // namespace ravelo
