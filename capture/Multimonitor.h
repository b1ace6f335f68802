#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MonitorSource.h"

// The display monitors, taken once when the main window is built, and the current monitor
// that the several-monitor capture commands work on.
namespace ravelo {

// One monitor, in list order.
struct TMonitorInfo {
  std::uint64_t Handle = 0;
  int Index = 0;  // 1-based position in the list
  std::string Device;
  bool Primary = false;
  QRect Monitor;  // virtual-screen coordinates
  QRect Work;
};

// Builds the list from the X server's monitors (one monitor for the whole screen when the
// server lists none). The selected monitor is none afterwards.
void InitMonitors();
// The same from a given list (the server's order); exactly one of them should be primary.
void InitMonitors(const std::vector<platform::MonitorInfo>& monitors);

int MonitorCount();
// More than one monitor: this chooses every several-monitor path of the capture commands.
bool HasSeveralMonitors();
// By 0-based position; nullptr out of range.
const TMonitorInfo* MonitorByIndex(int index);
const TMonitorInfo* MonitorByHandle(std::uint64_t handle);
// The primary monitor; nullptr while the list is empty.
const TMonitorInfo* PrimaryMonitor();
// The primary monitor's rectangle, the desktop of the one-monitor captures; the list is built
// first while it is empty. Empty without a display.
QRect PrimaryScreenRect();
// The part of a screen rectangle that the monitors show: the smallest rectangle holding its
// overlap with every monitor, so that a grab never reaches beyond the screens (a window far
// larger than the screen gives the screens' size). Empty when it lies on no monitor; the list
// is built first while it is empty.
QRect ClipToMonitors(const QRect& rect);
// The selected monitor becomes MonitorByHandle(handle) (none for an unknown handle).
void SelectMonitor(std::uint64_t handle);
const TMonitorInfo* SelectedMonitor();
// The first monitor in list order whose rectangle holds the point, all four edges included
// (a point on the edge two monitors share belongs to the first); nullptr when none does.
const TMonitorInfo* MonitorAtPoint(QPoint point);
// MonitorAtPoint of the pointer's position; nullptr when it cannot be read.
const TMonitorInfo* MonitorAtCursor();
// The monitor under the pointer when atCursor, else the selected one. Either may be none.
const TMonitorInfo* CurrentMonitor(bool atCursor);

int MonitorWidth(const TMonitorInfo& monitor);
int MonitorHeight(const TMonitorInfo& monitor);
// Device + " (" + width + "x" + height + ") " + "*" for the primary monitor.
std::string MonitorCaption(const TMonitorInfo& monitor);

}  // namespace ravelo
