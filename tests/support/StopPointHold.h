#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/StopRequest.h"
#include "tests/support/WaitUntil.h"

namespace ravelo::test {

// Counts the stop points that stoppable work passes while it lives, over all the work's threads,
// and holds the work at the n-th one (1 the first; 0 none) until Release: a test asks the work to
// stop at a known point of it, however fast or loaded the machine. A hold not released within
// kWaitMs lets the work go on, so that a fault cannot hang the run.
class StopPointHold {
 public:
  explicit StopPointHold(long n = 0) : n_(n) {
    SetStopPointObserver([this] {
      if (++passed_ != n_) return;
      std::unique_lock lock(mutex_);
      held_ = true;
      released_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return release_; });
    });
  }
  ~StopPointHold() {
    Release();
    SetStopPointObserver({});
  }
  StopPointHold(const StopPointHold&) = delete;
  StopPointHold& operator=(const StopPointHold&) = delete;

  // Whether the work waits at the n-th stop point.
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
  // The stop points passed so far, the held one included.
  long Passed() const { return passed_; }

 private:
  const long n_;
  std::atomic<long> passed_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false, release_ = false;
};

}  // namespace ravelo::test
