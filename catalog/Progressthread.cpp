/*
 * Runs a job's Execute on a std::thread of its own and carries its progress to the window as
 * queued Qt calls. Run turns an exception that escapes Execute into an error line followed by
 * EndJob, and its final post, TerminateJob, comes behind all the worker's earlier posts. Progress
 * steps do not wait for the GUI thread, whereas Synchronize holds the worker until its function
 * has run there.
 */
#include "catalog/Progressthread.h"

#include <exception>

#include <QCoreApplication>
#include <QThread>

#include "catalog/Visualprogress.h"
#include "foundation/Handover.h"

namespace ravelo {

TProgressThread::TProgressThread(bool) {}

TProgressThread::~TProgressThread() { Join(); }

void TProgressThread::Resume(TFormVisualProgress& window) {
  // Test and mark are one atomic step, so a second call leaves the running thread alone; assigning
  // over a joinable std::thread would end the program.
  if (started_.exchange(true)) return;
  window_ = &window;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    // With no thread made, the mark is taken back and Resume can be called again.
    started_ = false;
    throw;
  }
}

void TProgressThread::Join() {
  if (thread_.joinable()) thread_.join();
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
  // Covers jobs that threw before reaching their own SetDone.
  done_ = true;
  // The worker's last act; the window, which the job never outlives, drops it if it closed first.
  QMetaObject::invokeMethod(window_, HandedOver([window = window_] { window->TerminateJob(); }), Qt::QueuedConnection);
}

void TProgressThread::Synchronize(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call from the GUI thread to itself would deadlock.
  if (QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      app,
      HandedOver([&] {
        try {
          fn();
        } catch (...) {
          // An exception must not pass through Qt's event loop, so it is kept here and raised
          // again on the waiting thread.
          failure = std::current_exception();
        }
        HandOver(&failure);
      }),
      Qt::BlockingQueuedConnection);
  TakeOver(&failure);
  if (failure) std::rethrow_exception(failure);
}

void TProgressThread::ReportError(const std::string& text) {
  errorText_ = text;
  // Set before the EndJob that follows in Run, which copies HasFailed into its post.
  failed_ = true;
  Synchronize([this] {
    if (window_ && window_->Job() == this) window_->ShowError(errorText_);
  });
}

void TProgressThread::PostToWindow(std::function<void(TFormVisualProgress&)> step) {
  if (!window_) return;
  // A window runs one job: while it has one, it is this job.
  QMetaObject::invokeMethod(
      window_,
      HandedOver([window = window_, step = std::move(step)] {
        // Tested when the step runs, not when it is posted: the window may have let go of its job
        // in between.
        if (window->Job()) step(*window);
      }),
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

void TProgressThread::EndJob(bool interrupted) {
  if (StoppedByUser) *StoppedByUser = interrupted;
  PostToWindow([interrupted, failed = HasFailed()](TFormVisualProgress& w) { w.EndJob(interrupted, failed); });
}

}  // namespace ravelo
