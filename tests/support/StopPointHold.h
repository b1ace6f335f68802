#pragma once

#include <atomic>

#include "foundation/StopRequest.h"
#include "tests/support/WorkHold.h"

namespace ravelo::test {

// Counts the stop points that stoppable work passes while it lives, over all the work's threads,
// and holds the work at the n-th one (1 the first; 0 none) until Release: a test asks the work to
// stop at a known point of it, however fast or loaded the machine.
class StopPointHold : public WorkHold {
 public:
  explicit StopPointHold(long n = 0) : n_(n) {
    SetStopPointObserver([this] {
      if (++passed_ == n_) HoldHere();
    });
  }
  ~StopPointHold() {
    Release();
    SetStopPointObserver({});
  }

  // The stop points passed so far, the held one included.
  long Passed() const { return passed_; }

 private:
  const long n_;
  std::atomic<long> passed_{0};
};

}  // namespace ravelo::test
