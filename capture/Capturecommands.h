#pragma once

#include <QObject>
#include <QPixmap>
#include <functional>
#include <QPoint>
#include <memory>
#include <string>

#include "imaging/Rawbmp.h"
#include "platform/GlobalHotKeys.h"

// What the main window's capture commands share beyond the capture component: the captions of
// their menu items, and the several-monitor grabs.
namespace ravelo {

class TScreenGrabber;
struct TMonitorInfo;

// Calls a function when the watched widget is clicked.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onClick_;
};

// The caption of a capture command's menu item with its hot key: the caption cut before its
// first "(" and trimmed, then " (" + the shortcut text + ")" unless the text is "(None)".
std::string CaptionWithShortcut(const std::string& caption, const std::string& shortcutText);

// Why the hot key of shortcutText was refused with status, in the user's language: for a text
// that names no key and for the statuses that are reported (kTaken, kKeyNotOnKeyboard,
// kFailed); empty for the others.
std::string HotKeyRefusalText(const std::string& shortcutText, platform::HotKeyStatus status);

// "Display <n> - " + MonitorCaption: the monitor menu's item.
std::string MonitorMenuCaption(int n, const TMonitorInfo& monitor);

// The 13 x 13 picture of display n (1 to 4) in the monitor menu and beside the status bar's
// display label: a small monitor whose screen is red, orange, blue or green. A null pixmap for
// any other n.
QPixmap MonitorPicture(int n);

// Waits the grabber's delay, then grabs the whole monitor; EScreenGrab when the screen cannot
// be read.
std::unique_ptr<TRawBMP> CaptureMonitorImage(TScreenGrabber& grabber, const TMonitorInfo& monitor);

// Waits the grabber's delay, then grabs the innermost window at the point (GrabWindowAt);
// null when no window is there.
std::unique_ptr<TRawBMP> CaptureWindowAtPoint(TScreenGrabber& grabber, QPoint point, QPoint& topLeft);

}  // namespace ravelo
