#pragma once

#include <array>
#include <cstdint>

namespace ravelo {

// The 32-bit Mersenne Twister MT19937: the same values as std::mt19937 from the same seed, with
// 32-bit state words whose refill the compiler turns into vector code (the library's engine
// keeps 64-bit words and refills one word at a time, the larger part of a noise filter's time).
class TMersenneTwister {
 public:
  explicit TMersenneTwister(std::uint32_t seed) { Seed(seed); }
  void Seed(std::uint32_t seed);
  std::uint32_t operator()() {
    if (index_ == kWords) Refill();
    std::uint32_t z = state_[index_++];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9D2C5680u;
    z ^= (z << 15) & 0xEFC60000u;
    return z ^ (z >> 18);
  }

 private:
  static constexpr std::size_t kWords = 624;
  void Refill();
  std::array<std::uint32_t, kWords> state_{};
  std::size_t index_ = kWords;
};

// The program's pseudo-random source: one generator per thread, seedable so that tests can
// pin random effects and file names. A thread that never seeds starts from the same fixed
// state in every run.
class RandomSource {
 public:
  static RandomSource& ForThisThread();

  void Seed(std::uint32_t seed) { engine_.Seed(seed); }
  // A value from 0 to 2147483647. Inline: the noise filters draw millions in a row.
  std::int32_t Next() { return static_cast<std::int32_t>(engine_() & 0x7FFFFFFFu); }
  // A value from 0 to n - 1; 0 when n <= 0.
  std::int32_t Below(std::int32_t n);

 private:
  TMersenneTwister engine_{1u};
};

}  // namespace ravelo
