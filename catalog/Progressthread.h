#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// The base of every long job: a worker thread that does the job's work while the modal
// progress window shows how far it got. The starter creates the job and hands it to the
// progress window, which starts it when it is shown and destroys it once its thread has
// finished.
namespace ravelo {

class TFormVisualProgress;

class TProgressThread {
 public:
  // Jobs are always created suspended; the argument is kept for the form of the call.
  explicit TProgressThread(bool createSuspended = true);
  // Joins the worker, when its owner has not already done so.
  virtual ~TProgressThread();
  TProgressThread(const TProgressThread&) = delete;
  TProgressThread& operator=(const TProgressThread&) = delete;

  // GUI thread: starts the worker (once) for window, which owns the job and outlives its
  // worker. Raises std::system_error when no thread can be made.
  void Resume(TFormVisualProgress& window);
  // GUI thread: waits for the worker to return. Only once the work has ended (IsDone), when
  // the worker waits for nothing but its last post.
  void Join();

  // Any thread.
  void Cancel() { cancelled_ = true; }
  bool IsCancelled() const { return cancelled_; }
  bool IsDone() const { return done_; }
  // Whether the job has reported an error: it does not end as a success.
  bool HasFailed() const { return failed_; }
  // Borrowed from the starter, which reads it once RunJob has returned: set when the work ends
  // to whether the user stopped it before it had done everything.
  bool* StoppedByUser = nullptr;
  // Whether the worker reads the live catalog: while it runs the strip is not rebuilt. A job
  // that only adds to it on the GUI thread lets the strip show each capture as it comes.
  bool ReadsCatalog = true;

  // Worker: stores the text and shows it as the progress window's error line; returns once it
  // is shown. The job then ends as one that failed.
  void ReportError(const std::string& text);
  // The last text given to ReportError. Read it on the worker, or on the GUI thread while the
  // worker waits or after it has finished.
  const std::string& ErrorText() const { return errorText_; }

  // Runs fn on the GUI thread and waits until it has run (on the GUI thread itself, at once).
  // An exception of fn is raised again on the worker. Other worker threads use it too.
  static void Synchronize(const std::function<void()>& fn);

 protected:
  // The job's work, on the worker. An exception that escapes it is shown as the error line
  // and the job still ends properly.
  virtual void Execute() = 0;

  // The progress window's operations, for the worker: each reaches the window of this job on
  // the GUI thread without waiting, in the order they were called, and nothing when the window
  // is gone.
  void BeginJob(const std::string& caption, int min, int max, bool showBalloon);
  void SetProgress(int position, const std::string& text);
  void SetProgressText(int position, const std::string& text, bool updateHint);
  void SetRangeAndProgress(int min, int max, int position, const std::string& text);
  // The end of the work, interrupted by the user when the job saw its cancel request before it
  // had done everything.
  void EndJob(bool interrupted);
  // The same, interrupted when the job was cancelled.
  void EndJob() { EndJob(IsCancelled()); }
  // The job's last step.
  void SetDone() { done_ = true; }
  // The cancel request, for the long work that stops with it (see StopRequest.h).
  const std::atomic<bool>* CancelRequest() const { return &cancelled_; }

 private:
  void Run();
  void PostToWindow(std::function<void(TFormVisualProgress&)> step);

  TFormVisualProgress* window_ = nullptr;  // borrowed from Resume on
  std::thread thread_;
  std::atomic<bool> started_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::string errorText_;
};

}  // namespace ravelo
