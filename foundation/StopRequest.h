#pragma once

#include <atomic>
#include <functional>

// Long work on pictures and files that the one who started it may stop part way. The work asks
// at points where it may be left (a band of rows, a piece of a file); once asked to stop it
// throws EStopped, and whatever it had made is dropped by whoever catches it. Work outside a
// TStopScope always runs to its end.
namespace ravelo {

// Deliberately no std::exception: the handlers that report failures let a stop go by.
class EStopped {};

// While it lives, the work of the calling thread stops once *stop turns true; a null stop lets it
// run to its end. Scopes nest, the inner one holding.
class TStopScope {
 public:
  explicit TStopScope(const std::atomic<bool>* stop);
  ~TStopScope();
  TStopScope(const TStopScope&) = delete;
  TStopScope& operator=(const TStopScope&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// The stop request of the calling thread's work, null when it has none: threads that help it take
// it over.
const std::atomic<bool>* CurrentStopRequest();

// Whether the calling thread's work has been asked to stop: a stop point for work that cannot
// throw through the code it runs in (a library's callback).
bool StopRequested();

// Throws EStopped when the calling thread's work has been asked to stop.
void ThrowIfStopped();

// Called on the working thread at each stop point of stoppable work, before it asks; none when
// empty. For tests, which hold the work at a known point while they ask it to stop; set it only
// while no stoppable work runs.
void SetStopPointObserver(std::function<void()> observer);

}  // namespace ravelo
