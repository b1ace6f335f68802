/*
 * Fills and refills the generator's state words and hands out the per-thread source built on it.
 */
#include "foundation/Random.h"

namespace ravelo {

void TMersenneTwister::Seed(std::uint32_t seed) {
  state_[0] = seed;
  for (std::size_t i = 1; i < kWords; ++i)
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
  // Marks the words as used up, so the first draw calls Refill.
  index_ = kWords;
}

void TMersenneTwister::Refill() {
  constexpr std::size_t kShift = 397;
  auto next = [](std::uint32_t word, std::uint32_t following, std::uint32_t far) {
    const std::uint32_t y = (word & 0x80000000u) | (following & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((y & 1u) * 0x9908B0DFu);
  };
  std::uint32_t* x = state_.data();
  for (std::size_t k = 0; k < kWords - kShift; ++k) x[k] = next(x[k], x[k + 1], x[k + kShift]);
  // From k = 227 on, the far word wraps round to x[0], which the first loop has already renewed;
  // the loops must keep this order.
  for (std::size_t k = kWords - kShift; k < kWords - 1; ++k) x[k] = next(x[k], x[k + 1], x[k + kShift - kWords]);
  x[kWords - 1] = next(x[kWords - 1], x[0], x[kShift - 1]);
  index_ = 0;
}

RandomSource& RandomSource::ForThisThread() {
  thread_local RandomSource source;
  return source;
}

std::int32_t RandomSource::Below(std::int32_t n) {
  // Also keeps the remainder below from dividing by zero.
  if (n <= 0) return 0;
  return Next() % n;
}

}  // namespace ravelo
