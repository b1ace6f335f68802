/*
 * Keeps one list of monitors and a pointer to the selected entry, and answers lookups and
 * rectangle questions from them. The lookups hand out pointers into that list, so InitMonitors
 * makes earlier ones invalid. PrimaryScreenRect and ClipToMonitors build the list themselves while
 * it is empty; the other lookups find nothing until it is built.
 */
#include "capture/Multimonitor.h"

#include "platform/Services.h"

namespace ravelo {
namespace {

std::vector<TMonitorInfo> gMonitors;
const TMonitorInfo* gSelected = nullptr;

}  // namespace

void InitMonitors() { InitMonitors(platform::CurrentServices().Monitors().Monitors()); }

void InitMonitors(const std::vector<platform::MonitorInfo>& monitors) {
  // The selection points into the list, so it is dropped before the entries go.
  gSelected = nullptr;
  gMonitors.clear();
  for (const auto& source : monitors) {
    TMonitorInfo info;
    info.Handle = source.handle;
    // The size before the push gives 1 for the first entry, which MonitorByIndex returns for 0.
    info.Index = static_cast<int>(gMonitors.size()) + 1;
    info.Device = source.device;
    info.Primary = source.primary;
    info.Monitor = source.monitor;
    info.Work = source.work;
    gMonitors.push_back(std::move(info));
  }
}

int MonitorCount() { return static_cast<int>(gMonitors.size()); }

bool HasSeveralMonitors() { return MonitorCount() > 1; }

const TMonitorInfo* MonitorByIndex(int index) {
  return index >= 0 && index < MonitorCount() ? &gMonitors[static_cast<std::size_t>(index)]
                                              : nullptr;
}

const TMonitorInfo* MonitorByHandle(std::uint64_t handle) {
  for (const auto& monitor : gMonitors)
    if (monitor.Handle == handle) return &monitor;
  return nullptr;
}

const TMonitorInfo* PrimaryMonitor() {
  for (const auto& monitor : gMonitors)
    if (monitor.Primary) return &monitor;
  // Without a primary flag the first monitor stands in; an empty list fails the range check and
  // gives nullptr.
  return MonitorByIndex(0);
}

QRect PrimaryScreenRect() {
  if (gMonitors.empty()) InitMonitors();
  const TMonitorInfo* primary = PrimaryMonitor();
  return primary ? primary->Monitor : QRect();
}

QRect ClipToMonitors(const QRect& rect) {
  if (gMonitors.empty()) InitMonitors();
  QRect shown;
  // A monitor without overlap adds a null rectangle, which leaves the union unchanged.
  for (const auto& monitor : gMonitors) shown |= rect & monitor.Monitor;
  return shown;
}

void SelectMonitor(std::uint64_t handle) { gSelected = MonitorByHandle(handle); }

const TMonitorInfo* SelectedMonitor() { return gSelected; }

const TMonitorInfo* MonitorAtPoint(QPoint point) {
  for (const auto& monitor : gMonitors) {
    const QRect& r = monitor.Monitor;
    // The far edges use x + width, one more than QRect::right(): a monitor at 0 that is 1920 wide
    // also holds x = 1920.
    if (point.x() >= r.x() && point.x() <= r.x() + r.width() && point.y() >= r.y() &&
        point.y() <= r.y() + r.height())
      return &monitor;
  }
  return nullptr;
}

const TMonitorInfo* MonitorAtCursor() {
  const auto position = platform::CurrentServices().Windows().PointerPosition();
  return position ? MonitorAtPoint(*position) : nullptr;
}

const TMonitorInfo* CurrentMonitor(bool atCursor) {
  return atCursor ? MonitorAtCursor() : SelectedMonitor();
}

int MonitorWidth(const TMonitorInfo& monitor) { return monitor.Monitor.width(); }

int MonitorHeight(const TMonitorInfo& monitor) { return monitor.Monitor.height(); }

std::string MonitorCaption(const TMonitorInfo& monitor) {
  return monitor.Device + " (" + std::to_string(MonitorWidth(monitor)) + "x" +
         std::to_string(MonitorHeight(monitor)) + ") " + (monitor.Primary ? "*" : "");
}

}  // namespace ravelo
