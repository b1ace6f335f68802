#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/BoxRecorder.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo::test {

// The test's hand on the progress window: while it lives, drive is called with the open
// window every 5 ms. A job still running after kWaitMs fails the test, and is cancelled and its
// window pressed shut, so that a fault cannot hang the run.
class WindowDriver {
 public:
  explicit WindowDriver(std::function<void(TFormVisualProgress&)> drive)
      : drive_(std::move(drive)), start_(std::chrono::steady_clock::now()) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!FormVisualProgress) return;
      if (!expired_ && std::chrono::steady_clock::now() - start_ > std::chrono::milliseconds(kWaitMs)) {
        expired_ = true;
        ADD_FAILURE() << "the progress window was still open after " << kWaitMs << " ms: cancelled and closed";
      }
      if (expired_) {
        if (TProgressThread* j = FormVisualProgress->Job()) j->Cancel();
        FormVisualProgress->BtnChiudi()->click();
        return;
      }
      if (drive_) drive_(*FormVisualProgress);
    });
    timer_.start();
  }

 private:
  std::function<void(TFormVisualProgress&)> drive_;
  std::chrono::steady_clock::time_point start_;
  bool expired_ = false;
  QTimer timer_;
};

// Presses Chiudi once the job has ended and been detached.
inline void CloseWhenFinished(TFormVisualProgress& window) {
  if (!window.Job() && window.Model().ChiudiEnabled) window.BtnChiudi()->click();
}

// Runs a job under a new progress window as a starter does, driven as above.
inline int RunDriven(std::unique_ptr<TProgressThread> job, bool autoClose,
                     std::function<void(TFormVisualProgress&)> drive = CloseWhenFinished) {
  WindowDriver driver(std::move(drive));
  return RunJob(std::move(job), autoClose);
}

// Takes the message boxes shown while it lives, answering OK, except the one a missing
// language file brings up when the progress window translates itself (whether a test program
// finds language files beside it is not the job's business).
class JobBoxRecorder {
 public:
  JobBoxRecorder() {
    SetMessageBoxHook([this](QWidget*, const std::string& text, const std::string& caption, int flags) {
      if (text.rfind("Language file not found.", 0) != 0) boxes.push_back({text, caption, flags});
      return kIdOk;
    });
  }
  ~JobBoxRecorder() { SetMessageBoxHook(nullptr); }
  JobBoxRecorder(const JobBoxRecorder&) = delete;
  JobBoxRecorder& operator=(const JobBoxRecorder&) = delete;

  std::vector<BoxRecorder::Box> boxes;
};

// Takes what the progress window sends to the notification-area icon while it lives.
class TrayRecorder {
 public:
  TrayRecorder() {
    SetProgressTray({[this](const std::string& hint) { hints.push_back(hint); },
                     [this](const std::string& title, const std::string& text) { balloons.push_back(title + "|" + text); },
                     {}});
  }
  ~TrayRecorder() { SetProgressTray({}); }
  TrayRecorder(const TrayRecorder&) = delete;
  TrayRecorder& operator=(const TrayRecorder&) = delete;

  bool Hinted(const std::string& text) const { return std::find(hints.begin(), hints.end(), text) != hints.end(); }

  std::vector<std::string> hints, balloons;
};

}  // namespace ravelo::test
