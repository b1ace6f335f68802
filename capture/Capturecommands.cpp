/*
 * Supplies the texts, pictures and delayed grabs behind the capture commands. The text functions
 * depend only on their arguments and the current translation, while the two grabs first sit out
 * the grabber's delay and then read the screen.
 */
#include "capture/Capturecommands.h"

#include <QColor>
#include <QEvent>
#include <QPainter>

#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

// A release of any button counts. Returning true consumes it, so the watched widget never receives
// that release; other events pass through untouched.
bool TClickFilter::eventFilter(QObject*, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  onClick_();
  return true;
}

std::string HotKeyRefusalText(const std::string& shortcutText, platform::HotKeyStatus status) {
  // Checked before the status, so a text that names no key gets its own message whatever the
  // status says.
  if (!platform::ParseShortcutText(shortcutText))
    return Translate("Messages.TastoRapidoIlleggibile", "Il testo non indica alcun tasto.");
  switch (status) {
    case platform::HotKeyStatus::kTaken:
      return Translate("Messages.TastoRapidoOccupato",
                       "Un altro programma, o un altro tasto rapido, usa gi\xC3\xA0 questa combinazione di tasti.");
    case platform::HotKeyStatus::kKeyNotOnKeyboard:
      return Translate("Messages.TastoRapidoAssente", "La tastiera non ha questo tasto.");
    case platform::HotKeyStatus::kKeptByServer:
      return Translate("Messages.TastoRapidoDelServer",
                       "Il server X usa questa combinazione per s\xC3\xA9 (ad esempio per passare a un'altra "
                       "console) e nessun programma la riceve: sceglierne un'altra.");
    case platform::HotKeyStatus::kFailed:
      return Translate("Messages.TastoRapidoRifiutato", "Il server X ha rifiutato il tasto rapido.");
    case platform::HotKeyStatus::kRegistered:
    case platform::HotKeyStatus::kNoKey:
    case platform::HotKeyStatus::kNoDisplay:
      break;
  }
  return {};
}

// Cutting at the first "(" keeps repeated calls from piling up shortcuts: "Area (F5)" with "F6"
// gives "Area (F6)", and with "(None)" just "Area". Without a "(" find returns npos and the whole
// caption stays.
std::string CaptionWithShortcut(const std::string& caption, const std::string& shortcutText) {
  const std::string bare = Trim(caption.substr(0, caption.find('(')));
  return shortcutText == "(None)" ? bare : bare + " (" + shortcutText + ")";
}

std::string MonitorMenuCaption(int n, const TMonitorInfo& monitor) {
  return "Display " + std::to_string(n) + " - " + MonitorCaption(monitor);
}

QPixmap MonitorPicture(int n) {
  static const QColor screens[] = {QColor(230, 30, 30), QColor(250, 150, 20), QColor(40, 90, 230),
                                   QColor(40, 180, 60)};
  // Also guards the table below, which is indexed with n - 1.
  if (n < 1 || n > 4) return QPixmap();
  QPixmap picture(13, 13);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.fillRect(0, 0, 13, 10, QColor(60, 60, 60));
  painter.fillRect(1, 1, 11, 8, screens[n - 1]);
  painter.fillRect(5, 10, 3, 2, QColor(60, 60, 60));
  painter.fillRect(3, 12, 7, 1, QColor(60, 60, 60));
  return picture;
}

// monitor is read after the wait, so the reference must stay valid until then.
std::unique_ptr<TRawBMP> CaptureMonitorImage(TScreenGrabber& grabber, const TMonitorInfo& monitor) {
  grabber.WaitDelay();
  return GrabScreenOrThrow(monitor.Monitor);
}

// The window is looked up after the delay, so the one under the point at that moment is taken.
std::unique_ptr<TRawBMP> CaptureWindowAtPoint(TScreenGrabber& grabber, QPoint point, QPoint& topLeft) {
  grabber.WaitDelay();
  return GrabWindowAt(point, topLeft);
}

}  // namespace ravelo
