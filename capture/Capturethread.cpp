#include "capture/Capturethread.h"

#include <QTimer>
#include <exception>

namespace ravelo {

TCaptureThread::TCaptureThread(std::function<int()> reserve, std::function<void(int)> shoot,
                               std::function<void(const std::string&)> onFailure)
    : reserve_(std::move(reserve)), shoot_(std::move(shoot)), onFailure_(std::move(onFailure)) {}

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

void TCaptureThread::RunSoon() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, &TCaptureThread::Run);
}

void TCaptureThread::Run() {
  scheduled_ = false;
  if (waiting_.empty() || running_) return;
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
  if (!waiting_.empty()) RunSoon();
}

}  // namespace ravelo
