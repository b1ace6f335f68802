/*
 * Picks a single primary monitor from a list by falling through three choices, and leaves an empty
 * list alone.
 */
#include "platform/MonitorSource.h"

#include <algorithm>

namespace ravelo::platform {

void SettlePrimaryMonitor(std::vector<MonitorInfo>& monitors) {
  if (monitors.empty()) return;
  auto chosen = std::find_if(monitors.begin(), monitors.end(),
                             [](const MonitorInfo& m) { return m.primary; });
  if (chosen == monitors.end())
    chosen = std::find_if(monitors.begin(), monitors.end(),
                          [](const MonitorInfo& m) { return m.monitor.topLeft() == QPoint(0, 0); });
  if (chosen == monitors.end()) chosen = monitors.begin();
  // Compares positions, not flags, so further monitors marked primary lose the mark.
  for (auto it = monitors.begin(); it != monitors.end(); ++it) it->primary = it == chosen;
}

}  // namespace ravelo::platform
