#include "foundation/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ravelo {
namespace {

TEST(ThreadPool, EveryPartRunsOnceWhateverTheCount) {
  TThreadPool pool(3);
  for (const std::size_t count : {0u, 1u, 2u, 4u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    pool.ParallelFor(count, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << count << " " << i;
  }
}

TEST(ThreadPool, CallersOnSeveralThreadsAndInsideJobsAllFinish) {
  for (const unsigned workers : {0u, 1u, 4u}) {
    TThreadPool pool(workers);
    std::atomic<int> leaves{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 6; ++c)
      callers.emplace_back([&] {
        pool.ParallelFor(8, [&](std::size_t) { pool.ParallelFor(8, [&](std::size_t) { ++leaves; }); });
      });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(leaves, 6 * 8 * 8) << workers;
  }
}

TEST(ThreadPool, AFailingPartIsRethrownAfterTheOthersRan) {
  TThreadPool pool(2);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.ParallelFor(50,
                                [&](std::size_t i) {
                                  ++ran;
                                  if (i % 10 == 3) throw std::runtime_error("part failed");
                                }),
               std::runtime_error);
  EXPECT_EQ(ran, 50);
}

}  // namespace
}  // namespace ravelo
