/*
 * Queues shots and runs them one by one from zero-delay timers. Trigger queues and RunSoon arms
 * the timer; Run takes the front shot and arms the next. The counters triggered_ and done_ tell
 * when callbacks tied to earlier triggers are due.
 */
#include "capture/Capturethread.h"

#include <QTimer>

#include "foundation/Clock.h"
#include <exception>
#include <utility>

namespace ravelo {
namespace {

// How often a held shot asks again whether it may run.
constexpr int kHoldRetryMs = 25;

}  // namespace

TCaptureThread::TCaptureThread(std::function<int()> reserve, std::function<void(int)> shoot,
                               std::function<void(const std::string&)> onFailure, std::function<bool()> hold)
    : reserve_(std::move(reserve)),
      shoot_(std::move(shoot)),
      onFailure_(std::move(onFailure)),
      hold_(std::move(hold)) {}

void TCaptureThread::Start() {
  failures_ = 0;
  dropped_ = 0;
}

void TCaptureThread::Trigger() {
  if (waiting_.size() >= kMaxWaitingShots) {
    ++dropped_;
    return;
  }
  waiting_.push_back({reserve_(), Now()});
  ++triggered_;
  // During a shot no timer is needed: Run arms the next one itself when it ends.
  if (!running_) RunSoon();
}

void TCaptureThread::Cancel() {
  const std::size_t dropped = waiting_.size();
  waiting_.clear();
  Done(dropped);
}

void TCaptureThread::AfterRunningShot(std::function<void()> then) {
  if (running_)
    afterShot_.push_back(std::move(then));
  else
    then();
}

void TCaptureThread::AfterTriggeredShots(std::function<void()> then) {
  if (done_ >= triggered_)
    then();
  else
    afterTriggered_.push_back({triggered_, std::move(then)});
}

void TCaptureThread::CancelAll() {
  // Dropped shots still count as done, or later callbacks would wait for them forever.
  done_ += waiting_.size();
  waiting_.clear();
  afterShot_.clear();
  afterTriggered_.clear();
}

void TCaptureThread::Done(std::size_t shots) {
  done_ += shots;
  // Due callbacks are moved out first, because one may add to afterTriggered_ and invalidate the
  // iterator.
  std::vector<std::function<void()>> ready;
  for (auto it = afterTriggered_.begin(); it != afterTriggered_.end();) {
    if (it->count <= done_) {
      ready.push_back(std::move(it->then));
      it = afterTriggered_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& then : ready) then();
}

void TCaptureThread::RunSoon(int ms) {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(ms, this, &TCaptureThread::Run);
}

void TCaptureThread::Run() {
  scheduled_ = false;
  // The queue may be empty here if Cancel came after the timer was armed.
  if (waiting_.empty() || running_) return;
  if (hold_ && hold_()) {
    RunSoon(kHoldRetryMs);
    return;
  }
  const int index = waiting_.front().index;
  runningTriggered_ = waiting_.front().triggered;
  waiting_.pop_front();
  running_ = true;
  std::string failure;
  try {
    shoot_(index);
  } catch (const std::exception& error) {
    failure = error.what();
    if (failure.empty()) failure = "?";
  }
  // running_ is still true here, so events handled while reporting cannot start another shot.
  if (!failure.empty() && failures_++ == 0) onFailure_(failure);
  running_ = false;
  for (const auto& then : std::exchange(afterShot_, {})) then();
  Done(1);
  if (!waiting_.empty()) RunSoon();
}

}  // namespace ravelo
