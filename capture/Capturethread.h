#pragma once

#include <QObject>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ravelo {

// The shots of a capture series. Every trigger gets its own shot and its own index, reserved
// at the moment of the trigger, even when triggers come tens of times a second (the wheel, a
// typed word). The shots wait in a queue and run on the GUI thread, from its event loop, one
// at a time: a shot never starts while another runs (the capture delay handles events, so a
// trigger, or the stop of the series, can come in the middle of a shot).
class TCaptureThread : public QObject {
 public:
  // No hand can trigger this many shots faster than they are taken; the triggers beyond it are
  // counted, not queued.
  static constexpr std::size_t kMaxWaitingShots = 256;

  // `reserve` takes the index of a new shot; `shoot` takes and stores the shot of that index,
  // raising when it fails; `onFailure` reports the first failure of a series with its reason,
  // later ones are only counted. While `hold` says so, the next shot keeps waiting.
  TCaptureThread(std::function<int()> reserve, std::function<void(int)> shoot,
                 std::function<void(const std::string&)> onFailure, std::function<bool()> hold = {});

  // A new series: nothing waits, nothing is dropped, and its first failure will be reported.
  void Start();
  // Reserves an index and queues its shot; counted as dropped when the queue is full.
  void Trigger();
  // Drops the shots that wait; a shot already running ends normally.
  void Cancel();
  // Runs `then` once no shot runs: at once when none does, else as soon as the running one has
  // returned.
  void AfterRunningShot(std::function<void()> then);
  // Drops the waiting shots and what was to follow the running one.
  void CancelAll();

  bool Running() const { return running_; }
  std::size_t Waiting() const { return waiting_.size(); }
  int Failures() const { return failures_; }
  // The triggers of this series that found the queue full.
  int Dropped() const { return dropped_; }

 private:
  void RunSoon(int ms = 0);
  void Run();

  std::function<int()> reserve_;
  std::function<void(int)> shoot_;
  std::function<void(const std::string&)> onFailure_;
  std::function<bool()> hold_;
  std::deque<int> waiting_;
  std::vector<std::function<void()>> afterShot_;
  bool running_ = false;
  bool scheduled_ = false;
  int failures_ = 0;
  int dropped_ = 0;
};

}  // namespace ravelo
