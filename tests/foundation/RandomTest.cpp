#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <random>

namespace ravelo {
namespace {

// Seeded pictures and file names depend on the exact sequence of the standard MT19937.
TEST(Random, TheTwisterGivesTheStandardSequence) {
  for (std::uint32_t seed : {0u, 1u, 5u, 5489u, 0xFFFFFFFFu}) {
    TMersenneTwister ours(seed);
    std::mt19937 standard(seed);
    for (int i = 0; i < 3 * 624 + 7; ++i) ASSERT_EQ(ours(), standard()) << "seed " << seed << " draw " << i;
  }
  RandomSource source;
  source.Seed(42);
  std::mt19937 standard(42);
  for (int n : {1, 7, 1000, 2147483647}) EXPECT_EQ(source.Below(n), static_cast<int>((standard() & 0x7FFFFFFFu) % n));
  EXPECT_EQ(source.Below(0), 0);
}

}  // namespace
}  // namespace ravelo
