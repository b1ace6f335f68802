/*
 * Keeps a pointer to a stop flag for the calling thread, which scopes install and put back and
 * stop points read, plus one process-wide observer that stop points call first.
 */
#include "foundation/StopRequest.h"

#include <utility>

namespace ravelo {
namespace {

thread_local const std::atomic<bool>* tStop = nullptr;

std::function<void()>& Observer() {
  static std::function<void()> observer;
  return observer;
}
std::atomic<bool> gObserved{false};

}  // namespace

// The enclosing scope's pointer is kept for the destructor to restore, so scopes must end in
// reverse order of their start.
TStopScope::TStopScope(const std::atomic<bool>* stop) : outer_(tStop) { tStop = stop; }

TStopScope::~TStopScope() { tStop = outer_; }

const std::atomic<bool>* CurrentStopRequest() { return tStop; }

bool StopRequested() {
  if (!tStop) return false;
  if (gObserved.load(std::memory_order_acquire)) Observer()();
  return tStop->load(std::memory_order_relaxed);
}

void ThrowIfStopped() {
  if (StopRequested()) throw EStopped();
}

void SetStopPointObserver(std::function<void()> observer) {
  gObserved.store(false, std::memory_order_release);
  Observer() = std::move(observer);
  gObserved.store(static_cast<bool>(Observer()), std::memory_order_release);
}

}  // namespace ravelo
