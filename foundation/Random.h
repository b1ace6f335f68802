#pragma once

#include <cstdint>
#include <random>

namespace ravelo {

// The program's pseudo-random source: one generator per thread, seedable so that tests can
// pin random effects and file names. A thread that never seeds starts from the same fixed
// state in every run.
class RandomSource {
 public:
  static RandomSource& ForThisThread();

  void Seed(std::uint32_t seed) { engine_.seed(seed); }
  // A value from 0 to 2147483647.
  std::int32_t Next();
  // A value from 0 to n - 1; 0 when n <= 0.
  std::int32_t Below(std::int32_t n);

 private:
  std::mt19937 engine_{1u};
};

}  // namespace ravelo
