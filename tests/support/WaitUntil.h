#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ravelo::test {

// How long a test waits for another process, the X server or a thread: generous, so that a
// machine whose every core is busy still passes, and short of CTest's time-out.
inline constexpr int kWaitMs = 60000;

// Checks done every few milliseconds until it holds or ms milliseconds have passed; done's last
// answer. For waits that need no event loop.
inline bool WaitUntil(const std::function<bool()>& done, int ms = kWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace ravelo::test
