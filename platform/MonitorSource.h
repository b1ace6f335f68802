#pragma once

#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ravelo::platform {

// One display monitor, in root-window (virtual-screen) coordinates.
struct MonitorInfo {
  // Names the monitor for the run: the RandR monitor's name atom, or the root window's id
  // when the screen is taken as one monitor.
  std::uint64_t handle = 0;
  // The monitor's name ("DP-1", or the name given to `xrandr --setmonitor`); "Screen" for the
  // whole screen.
  std::string device;
  bool primary = false;
  QRect monitor;
  // The part of the monitor that the desktop's panels leave free (_NET_WORKAREA); the monitor
  // itself when the desktop does not say.
  QRect work;
};

class MonitorSource {
 public:
  virtual ~MonitorSource() = default;
  // The active monitors in the server's order, exactly one of them primary; empty without a
  // display.
  virtual std::vector<MonitorInfo> Monitors() = 0;
};

// XRandR monitors (RandR 1.5 and later) of the shared connection; an older server, or one
// that lists none, gives the whole root as one monitor.
std::unique_ptr<MonitorSource> CreateX11MonitorSource();

// Leaves exactly one monitor primary: the first one marked so; when none is, the one whose
// top-left corner is at (0, 0), else the first.
void SettlePrimaryMonitor(std::vector<MonitorInfo>& monitors);

}  // namespace ravelo::platform
