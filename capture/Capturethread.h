#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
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

  // A new series: nothing is dropped yet, and its first failure will be reported. Shots still
  // waiting from a series that ended are taken all the same.
  void Start();
  // Reserves an index and queues its shot; counted as dropped when the queue is full.
  void Trigger();
  // Drops the shots that wait; a shot already running ends normally.
  void Cancel();
  // Runs `then` once no shot runs: at once when none does, else as soon as the running one has
  // returned.
  void AfterRunningShot(std::function<void()> then);
  // Runs `then` once every shot triggered so far has been taken or dropped (at once when none
  // waits or runs); shots triggered later do not hold it back.
  void AfterTriggeredShots(std::function<void()> then);
  // Drops the waiting shots and what was to follow the running one or the triggered ones.
  void CancelAll();
  // When the shot running now was triggered (the clock's time).
  double RunningTriggerTime() const { return runningTriggered_; }

  bool Running() const { return running_; }
  std::size_t Waiting() const { return waiting_.size(); }
  int Failures() const { return failures_; }
  // The triggers of this series that found the queue full.
  int Dropped() const { return dropped_; }

 private:
  struct TWaitingShot {
    int index;
    double triggered;
  };
  // What waits for the shots triggered up to a count to be done.
  struct TAfterShots {
    std::uint64_t count;
    std::function<void()> then;
  };
  void RunSoon(int ms = 0);
  void Run();
  // Counts shots as done and runs what waited for them.
  void Done(std::size_t shots);

  std::function<int()> reserve_;
  std::function<void(int)> shoot_;
  std::function<void(const std::string&)> onFailure_;
  std::function<bool()> hold_;
  std::deque<TWaitingShot> waiting_;
  std::vector<std::function<void()>> afterShot_;
  std::vector<TAfterShots> afterTriggered_;
  std::uint64_t triggered_ = 0;  // shots queued so far
  std::uint64_t done_ = 0;       // of those, the ones taken or dropped
  double runningTriggered_ = 0;
  bool running_ = false;
  bool scheduled_ = false;
  int failures_ = 0;
  int dropped_ = 0;
};

}  // namespace ravelo
