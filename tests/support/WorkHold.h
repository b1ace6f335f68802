#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tests/support/WaitUntil.h"

namespace ravelo::test {

// Holds a working thread at a point of a test's choosing until the test releases it: the test
// acts while the work is known to wait there, however fast or loaded the machine. A hold not
// released within kWaitMs lets the work go on, so that a fault cannot hang the run.
class WorkHold {
 public:
  WorkHold() = default;
  WorkHold(const WorkHold&) = delete;
  WorkHold& operator=(const WorkHold&) = delete;

  // On the working thread: waits here until Release.
  void HoldHere() {
    std::unique_lock lock(mutex_);
    held_ = true;
    released_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return release_; });
  }
  // Whether the work waits in HoldHere.
  bool Held() {
    std::lock_guard lock(mutex_);
    return held_ && !release_;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false, release_ = false;
};

}  // namespace ravelo::test
