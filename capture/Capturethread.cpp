#include "capture/Capturethread.h"

#include <QTimer>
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
  waiting_.clear();
  failures_ = 0;
  dropped_ = 0;
}

void TCaptureThread::Trigger() {
  if (waiting_.size() >= kMaxWaitingShots) {
    ++dropped_;
    return;
  }
  waiting_.push_back(reserve_());
  if (!running_) RunSoon();
}

void TCaptureThread::Cancel() { waiting_.clear(); }

void TCaptureThread::AfterRunningShot(std::function<void()> then) {
  if (running_)
    afterShot_.push_back(std::move(then));
  else
    then();
}

void TCaptureThread::CancelAll() {
  waiting_.clear();
  afterShot_.clear();
}

void TCaptureThread::RunSoon(int ms) {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(ms, this, &TCaptureThread::Run);
}

void TCaptureThread::Run() {
  scheduled_ = false;
  if (waiting_.empty() || running_) return;
  if (hold_ && hold_()) {
    RunSoon(kHoldRetryMs);
    return;
  }
  const int index = waiting_.front();
  waiting_.pop_front();
  running_ = true;
  std::string failure;
  try {
    shoot_(index);
  } catch (const std::exception& error) {
    failure = error.what();
    if (failure.empty()) failure = "?";
  }
  if (!failure.empty() && failures_++ == 0) onFailure_(failure);
  running_ = false;
  for (const auto& then : std::exchange(afterShot_, {})) then();
  if (!waiting_.empty()) RunSoon();
}

}  // namespace ravelo
