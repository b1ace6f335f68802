#include "catalog/Progressthread.h"

#include <exception>

#include <QCoreApplication>
#include <QThread>

#include "catalog/Visualprogress.h"

namespace ravelo {

TProgressThread::TProgressThread(bool) {}

TProgressThread::~TProgressThread() {
  if (thread_.joinable()) thread_.join();
}

void TProgressThread::Resume() {
  if (started_.exchange(true)) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    started_ = false;
    throw;
  }
}

void TProgressThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    ReportError(e.what());
    EndJob();
  } catch (...) {
    ReportError("Unknown error");
    EndJob();
  }
  done_ = true;
  // The last thing the worker does: from here on it touches neither the job nor the window.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [job = this] { Terminate(job); }, Qt::QueuedConnection);
}

void TProgressThread::Terminate(TProgressThread* job) {
  const bool attached = FormVisualProgress && FormVisualProgress->Job() == job;
  delete job;  // joins the worker, which has nothing left to do
  if (attached && FormVisualProgress) {
    FormVisualProgress->SetJob(nullptr);
    FormVisualProgress->JobTerminated();
  }
}

void TProgressThread::Synchronize(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          fn();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

void TProgressThread::ReportError(const std::string& text) {
  errorText_ = text;
  Synchronize([this] {
    if (FormVisualProgress && FormVisualProgress->Job() == this) FormVisualProgress->ShowError(errorText_);
  });
}

void TProgressThread::PostToWindow(std::function<void(TFormVisualProgress&)> step) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [job = this, step = std::move(step)] {
        if (FormVisualProgress && FormVisualProgress->Job() == job) step(*FormVisualProgress);
      },
      Qt::QueuedConnection);
}

void TProgressThread::BeginJob(const std::string& caption, int min, int max, bool showBalloon) {
  PostToWindow([=](TFormVisualProgress& w) { w.BeginJob(caption, min, max, showBalloon); });
}

void TProgressThread::SetProgress(int position, const std::string& text) {
  PostToWindow([=](TFormVisualProgress& w) { w.SetProgress(position, text); });
}

void TProgressThread::SetProgressText(int position, const std::string& text, bool updateHint) {
  PostToWindow([=](TFormVisualProgress& w) { w.SetProgressText(position, text, updateHint); });
}

void TProgressThread::SetRangeAndProgress(int min, int max, int position, const std::string& text) {
  PostToWindow([=](TFormVisualProgress& w) { w.SetRangeAndProgress(min, max, position, text); });
}

void TProgressThread::EndJob() {
  PostToWindow([](TFormVisualProgress& w) { w.EndJob(); });
}

}  // namespace ravelo
