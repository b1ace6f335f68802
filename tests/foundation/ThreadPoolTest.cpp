#include "foundation/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/StopRequest.h"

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

// A part's exception reaches the caller, which frees it: the batch that carried it may be
// freed later by a worker, which must not take the exception with it.
TEST(ThreadPool, AWorkersExceptionIsFreedByTheCaller) {
  struct TFailure : std::runtime_error {
    explicit TFailure(std::atomic<std::thread::id>& freedOn) : std::runtime_error("worker failed"), freed(freedOn) {}
    TFailure(const TFailure&) = default;
    ~TFailure() override { freed = std::this_thread::get_id(); }
    std::atomic<std::thread::id>& freed;
  };
  TThreadPool pool(1);
  const std::thread::id caller = std::this_thread::get_id();
  for (int round = 0; round < 100; ++round) {
    std::atomic<std::thread::id> freedOn{};
    std::atomic<bool> workerStarted{false};
    std::string text;
    try {
      // The caller's part waits for the worker's, which fails.
      pool.ParallelFor(2, [&](std::size_t) {
        if (std::this_thread::get_id() == caller) {
          while (!workerStarted) std::this_thread::yield();
          return;
        }
        workerStarted = true;
        throw TFailure(freedOn);
      });
    } catch (const std::runtime_error& e) {
      text = e.what();
    }
    ASSERT_EQ(text, "worker failed") << round;
    ASSERT_EQ(freedOn.load(), caller) << "round " << round << ": the exception was freed by a worker";
  }
}

// A stop request reaches the rows that the pool's threads work on: once it is made, no band
// begins, on any thread, and the caller gets EStopped; outside its scope the rows all run.
TEST(ThreadPool, RowBandsStopBetweenBandsOnEveryThreadOnceAskedTo) {
  constexpr int kRows = 16 * 400;
  std::atomic<bool> stop{false};
  std::atomic<int> rowsRun{0};
  std::atomic<int> afterStop{0};
  bool stopped = false;
  try {
    const TStopScope scope(&stop);
    ForRowBands(kRows, [&](int first, int last) {
      if (stop) ++afterStop;
      rowsRun += last - first;
      if (rowsRun >= kRows / 4) stop = true;
    });
  } catch (const EStopped&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped) << "the rows ran to their end";
  EXPECT_LT(rowsRun, kRows);
  EXPECT_LE(afterStop, static_cast<int>(std::thread::hardware_concurrency())) << "bands began after the stop";
  EXPECT_EQ(CurrentStopRequest(), nullptr) << "the scope outlived itself";

  rowsRun = 0;
  ForRowBands(kRows, [&](int first, int last) { rowsRun += last - first; });
  EXPECT_EQ(rowsRun, kRows);
}

}  // namespace
}  // namespace ravelo
