#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/StopRequest.h"

namespace ravelo {

// A fixed set of worker threads that share out the parts of ParallelFor calls. Any thread may
// call ParallelFor, several at once, and a job may call it again: the caller always works on
// its own parts too and waits only for parts that another thread is already running, so a
// call never waits on a queue that nobody serves.
class TThreadPool {
 public:
  explicit TThreadPool(unsigned workers);
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  // Runs job(0) .. job(count - 1), in any order and on any of the threads, and returns when
  // all have ended. When jobs throw, the others still run and the first exception caught is
  // rethrown here. The parts run under the caller's stop request (see StopRequest.h).
  void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& job);

  // The program's pool: one thread for every core but the caller's.
  static TThreadPool& Shared();

 private:
  struct TBatch;
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  // One entry per worker invited to a batch; a worker takes one and works until the batch
  // has no part left.
  std::deque<std::shared_ptr<TBatch>> invitations_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Runs rows(first, last) for bands of `band` rows that together cover 0 .. count - 1, side by
// side on the shared pool. Only for work whose rows do not read one another. Stopped work stops
// between bands.
template <class RowsJob>
void ForRowBands(int count, const RowsJob& rows, int band = 16) {
  if (count <= band) {
    if (count > 0) {
      ThrowIfStopped();
      rows(0, count);
    }
    return;
  }
  TThreadPool::Shared().ParallelFor(static_cast<std::size_t>((count + band - 1) / band), [&](std::size_t i) {
    ThrowIfStopped();
    const int first = static_cast<int>(i) * band;
    rows(first, std::min(count, first + band));
  });
}

}  // namespace ravelo
