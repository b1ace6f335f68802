#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace ravelo {

// The shots of a capture series. Triggers can come tens of times a second (the wheel, held
// keys): one shot waits at most, the triggers beyond it are dropped, and a shot never starts
// while another runs (the capture delay handles events, so a trigger can come in the middle
// of a shot). Shots run on the GUI thread, from its event loop, one at a time.
class TCaptureThread : public QObject {
 public:
  // `shoot` takes and stores one shot, raising when it fails; `onFailure` reports the first
  // failure of a series with its reason, later ones are only counted.
  TCaptureThread(std::function<void()> shoot, std::function<void(const std::string&)> onFailure);

  // A new series: nothing waits, and its first failure will be reported.
  void Start();
  // Asks for a shot; dropped when one already waits.
  void Trigger();
  // Drops the shot that waits; a shot already running ends normally.
  void Cancel();

  bool Running() const { return running_; }
  int Failures() const { return failures_; }

 private:
  void RunSoon();
  void Run();

  std::function<void()> shoot_;
  std::function<void(const std::string&)> onFailure_;
  bool waiting_ = false;
  bool running_ = false;
  int failures_ = 0;
};

}  // namespace ravelo
