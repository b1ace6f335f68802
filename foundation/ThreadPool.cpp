#include "foundation/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "foundation/StopRequest.h"

namespace ravelo {

struct TThreadPool::TBatch {
  const std::function<void(std::size_t)>& job;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t done = 0;
  std::exception_ptr failure;
  // The caller's, under which the helpers run its parts.
  const std::atomic<bool>* const stop = CurrentStopRequest();

  TBatch(const std::function<void(std::size_t)>& j, std::size_t n) : job(j), count(n) {}

  // Takes parts until none is left. The job reference stays valid while any part is
  // unfinished, because the caller waits for every part it handed out.
  void Work() {
    const TStopScope scope(stop);
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      std::exception_ptr caught;
      try {
        job(i);
      } catch (...) {
        caught = std::current_exception();
      }
      std::lock_guard lock(mutex);
      // Moved, so that no copy stays behind on this thread once the caller has the exception.
      if (caught && !failure) failure = std::move(caught);
      if (++done == count) ended.notify_all();
    }
  }
};

TThreadPool::TThreadPool(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Serve(); });
}

TThreadPool::~TThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void TThreadPool::Serve() {
  for (;;) {
    std::shared_ptr<TBatch> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !invitations_.empty(); });
      if (invitations_.empty()) return;
      batch = std::move(invitations_.front());
      invitations_.pop_front();
    }
    batch->Work();
  }
}

void TThreadPool::ParallelFor(std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  auto batch = std::make_shared<TBatch>(job, count);
  const std::size_t helpers = std::min(count - 1, workers_.size());
  if (helpers > 0) {
    {
      std::lock_guard lock(mutex_);
      invitations_.insert(invitations_.end(), helpers, batch);
    }
    helpers == 1 ? wake_.notify_one() : wake_.notify_all();
  }
  batch->Work();
  std::exception_ptr failure;
  {
    std::unique_lock lock(batch->mutex);
    batch->ended.wait(lock, [&] { return batch->done == count; });
    // Taken out of the batch, which a worker may free later: the exception goes with the
    // caller's last copy, on the caller's thread.
    failure = std::move(batch->failure);
  }
  if (failure) std::rethrow_exception(failure);
}

TThreadPool& TThreadPool::Shared() {
  static TThreadPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
  return pool;
}

}  // namespace ravelo
