#include "foundation/Zlib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <zlib.h>

#include "foundation/StopRequest.h"

namespace ravelo {
namespace {

// Text-like bytes that compress well, or random bytes that do not.
std::string Bytes(std::size_t size, bool random) {
  std::string bytes(size, '\0');
  std::uint32_t seed = 99;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = random ? char(seed >> 24) : "Capture di schermo "[(i / 3 + (seed >> 29)) % 19];
  }
  return bytes;
}

std::string Inflated(const std::string& stream, std::size_t size) {
  std::string out(size + 1, '\0');
  uLongf length = static_cast<uLongf>(out.size());
  const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
  out.resize(result == Z_OK ? length : 0);
  return result == Z_OK ? out : "zlib error " + std::to_string(result);
}

std::string SingleStream(const std::string& bytes, int level) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), level);
  out.resize(length);
  return out;
}

TEST(DeflateBuffer, EverySizeAroundTheBlocksInflatesToTheInputWhetherGivenOrMade) {
  const std::size_t sizes[] = {0, 1, kDeflateBlockSize - 1, kDeflateBlockSize, kDeflateBlockSize + 1,
                               3 * kDeflateBlockSize + 777};
  for (const std::size_t size : sizes)
    for (const bool random : {false, true})
      for (const int level : {0, 1, 7, 9}) {
        const std::string input = Bytes(size, random);
        std::string stream;
        ASSERT_TRUE(DeflateBuffer(input.data(), input.size(), level, stream));
        const std::string what = std::to_string(size) + (random ? " random" : " text") + " level " +
                                 std::to_string(level);
        EXPECT_TRUE(Inflated(stream, size) == input) << what;
        // The header any inflater checks: the same as zlib's own for the level.
        EXPECT_EQ(stream.substr(0, 2), SingleStream(input, level).substr(0, 2)) << what;
        // Made part by part, the input gives the same stream.
        std::string made;
        std::atomic<bool> outside{false};
        ASSERT_TRUE(DeflateMadeInput(
            size, level,
            [&](std::size_t first, std::size_t last, std::uint8_t* into) {
              if (first > last || last > size)
                outside = true;
              else
                std::memcpy(into, input.data() + first, last - first);
            },
            made));
        EXPECT_FALSE(outside) << what;
        EXPECT_TRUE(made == stream) << what;
      }
}

TEST(DeflateBuffer, BlocksCostAtMostOnePercentOverOneStream) {
  const std::string input = Bytes(24 * kDeflateBlockSize + 5, false);
  for (const int level : {1, 7, 9}) {
    std::string stream;
    ASSERT_TRUE(DeflateBuffer(input.data(), input.size(), level, stream));
    EXPECT_LE(double(stream.size()), 1.01 * double(SingleStream(input, level).size())) << level;
  }
}

// Each block finds its matches in the one before: a random pattern repeated across the block
// borders compresses almost as in one stream (each block starting afresh would cost the whole
// pattern again, six times the stream).
TEST(DeflateBuffer, EachBlockIsPrimedWithTheBytesBeforeIt) {
  const std::string pattern = Bytes(20000, true);
  std::string input;
  while (input.size() < 12 * kDeflateBlockSize) input += pattern;
  for (const int level : {1, 7, 9}) {
    std::string stream;
    ASSERT_TRUE(DeflateBuffer(input.data(), input.size(), level, stream));
    EXPECT_LE(double(stream.size()), 1.05 * double(SingleStream(input, level).size())) << level;
  }
}

TEST(DeflateBuffer, LevelsOutsideTheRangeAreClamped) {
  const std::string input = Bytes(2 * kDeflateBlockSize, false);
  for (const int level : {-5, 42}) {
    std::string stream;
    ASSERT_TRUE(DeflateBuffer(input.data(), input.size(), level, stream));
    EXPECT_TRUE(Inflated(stream, input.size()) == input) << level;
  }
}

// A stop request made while a large input is compressed ends the compression: no block begins
// once it is made, on any thread, and the caller gets EStopped.
TEST(DeflateBuffer, AStopRequestEndsTheCompressionBetweenBlocks) {
  constexpr std::size_t kBlocks = 64;
  const std::string input = Bytes(kBlocks * kDeflateBlockSize, false);
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> made{0}, afterStop{0};
  std::string stream;
  bool stopped = false;
  try {
    const TStopScope scope(&stop);
    DeflateMadeInput(input.size(), 6, [&](std::size_t first, std::size_t last, std::uint8_t* into) {
      if (stop) ++afterStop;
      std::memcpy(into, input.data() + first, last - first);
      if (++made == kBlocks / 4) stop = true;
    }, stream);
  } catch (const EStopped&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "the compression ran to its end";
  EXPECT_LE(afterStop, std::size_t{std::thread::hardware_concurrency()}) << "blocks began after the stop";
}

}  // namespace
}  // namespace ravelo
