#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "capture/Capturethread.h"
#include "capture/Keycapture.h"
#include "capture/Mousecapture.h"

namespace ravelo {

// What the main window keeps for its capture series: the series timer, the mouse and key
// triggers, the shots, and the animation of the notification-area icon while a series runs.
// A child of the capture controller; its death stops the triggers and drops the waiting shots.
class TCaptureSeries : public QObject {
 public:
  TCaptureSeries(QObject* parent, std::function<void()> trigger, std::function<int()> reserve,
                 std::function<void(int)> shoot, std::function<void(const std::string&)> onFailure);

  QTimer Timer;     // the timed trigger
  QTimer TrayCycle;  // steps the notification-area icon every second
  std::vector<QIcon> TrayIcons;
  int TrayIconIndex = 0;
  TCaptureThread Shots;
  int LastIndex = -1;  // the index of the last shot the running series reserved
  std::unique_ptr<TMouseCapture> MouseCapture;
  std::unique_ptr<TKeyCapture> KeyCapture;
  bool Interactive = false;  // an interactive series runs
  bool Scheduled = false;    // a scheduled series runs
};

// The four images of the notification-area icon's animation, from the program's pictures.
std::vector<QIcon> LoadTrayIcons();

}  // namespace ravelo
