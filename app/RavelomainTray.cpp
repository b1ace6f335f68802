// The main window and the notification area going away: a panel that crashes or restarts takes
// the icon with it, and a window hidden there would be out of the user's reach.
#include <QSystemTrayIcon>

#include "app/Ravelomain.h"
#include "platform/Services.h"

namespace ravelo {

void TFormRaveloMain::WatchNotificationArea() {
  trayWatch_ = platform::CurrentServices().WatchTray([this](bool present) { NotificationAreaChanged(present); });
}

bool TFormRaveloMain::NotificationAreaPresent() const { return !trayWatch_ || trayWatch_->Present(); }

void TFormRaveloMain::NotificationAreaChanged(bool present) {
  // A notification area that comes (back) takes the icon again by itself; the window stays as
  // it is.
  if (present || closing_) return;
  // Hidden in the notification area, the window would be reachable no more: a series running
  // meanwhile could not be stopped.
  if (!isVisible()) RestoreApplication();
}

}  // namespace ravelo
