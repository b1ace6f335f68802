#pragma once

#include <atomic>
#include <thread>

#include "foundation/StopRequest.h"
#include "tests/support/WaitUntil.h"

namespace ravelo::test {

// While it lives and until Release, the stoppable work of every thread but the one that made it
// waits at its stop points until it is asked to stop: work in the background stays unfinished,
// however fast the machine, and a test sees whether something stopped it. A hold not released
// lets the work go on after kWaitMs, so that a fault cannot hang the run.
class HoldUntilStopped {
 public:
  HoldUntilStopped() {
    SetStopPointObserver([this, own = std::this_thread::get_id()] {
      if (std::this_thread::get_id() == own) return;
      const std::atomic<bool>* stop = CurrentStopRequest();
      ++reached_;
      ++holding_;
      WaitUntil([this, stop] { return !hold_ || stop->load(); });
      --holding_;
    });
  }
  ~HoldUntilStopped() {
    Release();
    WaitUntil([this] { return holding_ == 0; });
    SetStopPointObserver({});
  }
  HoldUntilStopped(const HoldUntilStopped&) = delete;
  HoldUntilStopped& operator=(const HoldUntilStopped&) = delete;

  void Release() { hold_ = false; }
  // Whether any work has come to a stop point; how many pieces of work wait at one now.
  bool Reached() const { return reached_ > 0; }
  int Holding() const { return holding_; }

 private:
  std::atomic<bool> hold_{true};
  std::atomic<int> reached_{0}, holding_{0};
};

}  // namespace ravelo::test
