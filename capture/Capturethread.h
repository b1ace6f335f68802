#pragma once

#include <QObject>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace ravelo {

// The shots of a capture series. Every trigger gets its own shot and its own index, reserved
// at the moment of the trigger, even when triggers come tens of times a second (the wheel, a
// typed word). The shots wait in a queue and run on the GUI thread, from its event loop, one
// at a time: a shot never starts while another runs (the capture delay handles events, so a
// trigger can come in the middle of a shot).
class TCaptureThread : public QObject {
 public:
  // No hand can trigger this many shots faster than they are taken; the triggers beyond it are
  // counted, not queued.
  static constexpr std::size_t kMaxWaitingShots = 256;

  // `reserve` takes the index of a new shot; `shoot` takes and stores the shot of that index,
  // raising when it fails; `onFailure` reports the first failure of a series with its reason,
  // later ones are only counted.
  TCaptureThread(std::function<int()> reserve, std::function<void(int)> shoot,
                 std::function<void(const std::string&)> onFailure);

  // A new series: nothing waits, nothing is dropped, and its first failure will be reported.
  void Start();
  // Reserves an index and queues its shot; counted as dropped when the queue is full.
  void Trigger();
  // Drops the shots that wait; a shot already running ends normally.
  void Cancel();

  bool Running() const { return running_; }
  std::size_t Waiting() const { return waiting_.size(); }
  int Failures() const { return failures_; }
  // The triggers of this series that found the queue full.
  int Dropped() const { return dropped_; }

 private:
  void RunSoon();
  void Run();

  std::function<int()> reserve_;
  std::function<void(int)> shoot_;
  std::function<void(const std::string&)> onFailure_;
  std::deque<int> waiting_;
  bool running_ = false;
  bool scheduled_ = false;
  int failures_ = 0;
  int dropped_ = 0;
};

}  // namespace ravelo
