#include "capture/Capturecommands.h"

#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

std::string CaptionWithShortcut(const std::string& caption, const std::string& shortcutText) {
  const std::string bare = Trim(caption.substr(0, caption.find('(')));
  return shortcutText == "(None)" ? bare : bare + " (" + shortcutText + ")";
}

std::string MonitorMenuCaption(int n, const TMonitorInfo& monitor) {
  return "Display " + std::to_string(n) + " - " + MonitorCaption(monitor);
}

std::unique_ptr<TRawBMP> CaptureMonitorImage(TScreenGrabber& grabber, const TMonitorInfo& monitor) {
  grabber.WaitDelay();
  return GrabScreenOrThrow(monitor.Monitor);
}

std::unique_ptr<TRawBMP> CaptureWindowAtPoint(TScreenGrabber& grabber, QPoint point, QPoint& topLeft) {
  grabber.WaitDelay();
  return GrabWindowAt(point, topLeft);
}

}  // namespace ravelo
