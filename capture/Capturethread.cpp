#include "capture/Capturethread.h"

#include <QTimer>
#include <exception>

namespace ravelo {

TCaptureThread::TCaptureThread(std::function<void()> shoot, std::function<void(const std::string&)> onFailure)
    : shoot_(std::move(shoot)), onFailure_(std::move(onFailure)) {}

void TCaptureThread::Start() {
  waiting_ = false;
  failures_ = 0;
}

void TCaptureThread::Trigger() {
  if (waiting_) return;
  waiting_ = true;
  if (!running_) RunSoon();
}

void TCaptureThread::Cancel() { waiting_ = false; }

void TCaptureThread::RunSoon() { QTimer::singleShot(0, this, &TCaptureThread::Run); }

void TCaptureThread::Run() {
  if (!waiting_ || running_) return;
  waiting_ = false;
  running_ = true;
  std::string failure;
  try {
    shoot_();
  } catch (const std::exception& error) {
    failure = error.what();
    if (failure.empty()) failure = "?";
  }
  if (!failure.empty() && failures_++ == 0) onFailure_(failure);
  running_ = false;
  if (waiting_) RunSoon();
}

}  // namespace ravelo
