#include "platform/MonitorSource.h"

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/X11Display.h"
#include "platform/X11Properties.h"

namespace ravelo::platform {
namespace {

bool HasRandrMonitors(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 5));
}

std::vector<MonitorInfo> RandrMonitors(Display* display, Window root) {
  std::vector<MonitorInfo> monitors;
  int count = 0;
  XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count);
  for (int i = 0; list && i < count; ++i) {
    MonitorInfo info;
    info.handle = list[i].name;
    if (char* name = XGetAtomName(display, list[i].name)) {
      info.device = name;
      XFree(name);
    }
    info.primary = list[i].primary;
    info.monitor = QRect(list[i].x, list[i].y, list[i].width, list[i].height);
    monitors.push_back(std::move(info));
  }
  if (list) XRRFreeMonitors(list);
  return monitors;
}

// The free area of the current desktop from _NET_WORKAREA (x, y, width, height per desktop).
std::optional<QRect> WorkArea(Display* display, Window root) {
  const auto area = ReadCardinals(display, root, "_NET_WORKAREA");
  if (area.size() < 4) return std::nullopt;
  std::size_t desktop = 0;
  const auto current = ReadCardinals(display, root, "_NET_CURRENT_DESKTOP");
  if (!current.empty() && current[0] * 4 + 4 <= area.size()) desktop = current[0];
  return QRect(static_cast<int>(area[desktop * 4]), static_cast<int>(area[desktop * 4 + 1]),
               static_cast<int>(area[desktop * 4 + 2]), static_cast<int>(area[desktop * 4 + 3]));
}

class X11MonitorSource : public MonitorSource {
 public:
  std::vector<MonitorInfo> Monitors() override {
    Display* display = SharedDisplay();
    if (!display) return {};
    const Window root = DefaultRootWindow(display);
    X11ErrorTrap trap(display);
    std::vector<MonitorInfo> monitors;
    if (HasRandrMonitors(display)) monitors = RandrMonitors(display, root);
    if (monitors.empty()) {
      MonitorInfo whole;
      whole.handle = root;
      whole.device = "Screen";
      whole.monitor = QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                            DisplayHeight(display, DefaultScreen(display)));
      monitors.push_back(whole);
    }
    const auto work = WorkArea(display, root);
    for (auto& monitor : monitors) {
      monitor.work = work ? (monitor.monitor & *work) : monitor.monitor;
      if (monitor.work.isEmpty()) monitor.work = monitor.monitor;
    }
    SettlePrimaryMonitor(monitors);
    trap.Failed();
    return monitors;
  }
};

}  // namespace

std::unique_ptr<MonitorSource> CreateX11MonitorSource() {
  return std::make_unique<X11MonitorSource>();
}

}  // namespace ravelo::platform
