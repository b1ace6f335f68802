#include "foundation/StopRequest.h"

namespace ravelo {
namespace {

thread_local const std::atomic<bool>* tStop = nullptr;

}  // namespace

TStopScope::TStopScope(const std::atomic<bool>* stop) : outer_(tStop) { tStop = stop; }

TStopScope::~TStopScope() { tStop = outer_; }

const std::atomic<bool>* CurrentStopRequest() { return tStop; }

void ThrowIfStopped() {
  if (tStop && tStop->load(std::memory_order_relaxed)) throw EStopped();
}

}  // namespace ravelo
