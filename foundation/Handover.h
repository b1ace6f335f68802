#pragma once

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Work handed from one thread to another through Qt's event queue: a queued call. Qt orders
// the hand-over with its own locks, which ThreadSanitizer cannot see in the uninstrumented Qt
// libraries; these helpers tell it, and cost nothing in other builds.
namespace ravelo {

// What this thread wrote before it is seen by the thread that calls TakeOver on `channel`.
inline void HandOver(const void* channel) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(channel));
#else
  static_cast<void>(channel);
#endif
}

inline void TakeOver(const void* channel) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(channel));
#else
  static_cast<void>(channel);
#endif
}

// A function for QMetaObject::invokeMethod with a queued connection: whatever the posting
// thread wrote before the call was queued, the call itself included, is seen by the thread
// that runs it. Each copy hands itself over once it is made, and the call takes it over
// before it reads anything of it.
template <class Fn>
class THandedOver {
 public:
  explicit THandedOver(Fn fn) : fn_(std::move(fn)) { HandOver(this); }
  THandedOver(const THandedOver& other) : fn_(other.fn_) { HandOver(this); }
  THandedOver(THandedOver&& other) noexcept : fn_(std::move(other.fn_)) { HandOver(this); }
  THandedOver& operator=(const THandedOver&) = delete;
  THandedOver& operator=(THandedOver&&) = delete;

  decltype(auto) operator()() {
    TakeOver(this);
    return fn_();
  }

 private:
  Fn fn_;
};

template <class Fn>
THandedOver<Fn> HandedOver(Fn fn) {
  return THandedOver<Fn>(std::move(fn));
}

}  // namespace ravelo
