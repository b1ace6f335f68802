#pragma once

#include <functional>
#include <memory>

// Whether the desktop has a notification area (a system tray that takes the icons of programs),
// told again each time one starts or goes away: a panel that crashes or restarts takes the
// program's icon with it.
namespace ravelo::platform {

class TrayWatch {
 public:
  virtual ~TrayWatch() = default;
  // A notification area holds the icons now.
  virtual bool Present() const = 0;
};

// Watches the system-tray selection of the default screen on a connection of its own, from the
// calling thread's Qt event loop (the GUI thread); onChange runs there with each change. Null
// without a display. The program reaches it through Services::WatchTray.
std::unique_ptr<TrayWatch> WatchX11Tray(std::function<void(bool present)> onChange);

}  // namespace ravelo::platform
