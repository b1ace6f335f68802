/*
 * Answers time queries through one atomic pointer, which starts at the system clock and can be
 * swapped at run time.
 */
#include "foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace ravelo {
namespace {

class SystemClock : public Clock {
 public:
  TDateTime Now() const override {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return FromUnixTime(ms / 1000, static_cast<int>(ms % 1000));
  }
};

const SystemClock kSystemClock;
std::atomic<const Clock*> gClock{&kSystemClock};

}  // namespace

TDateTime Now() { return gClock.load(std::memory_order_acquire)->Now(); }

void SetClock(const Clock* clock) {
  // Pairs with the acquire load in Now: a thread that sees the new pointer also sees the clock
  // fully built.
  gClock.store(clock ? clock : &kSystemClock, std::memory_order_release);
}

}  // namespace ravelo
