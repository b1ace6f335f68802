/*
 * Passes the base class's InstallHook a filter that admits just the listed mouse messages.
 */
#include "capture/Mousecapture.h"

namespace ravelo {

bool MouseEventMatches(const std::vector<std::int32_t>& events, std::size_t count, std::uint32_t message) {
  // With events {513, -1, 516} and count 3, 516 finds no match: -1 ends the walk.
  for (std::size_t i = 0; i < count && i < events.size() && events[i] >= 0; ++i)
    if (static_cast<std::uint32_t>(events[i]) == message) return true;
  return false;
}

bool TMouseCapture::Install(const std::vector<std::int32_t>& events, std::size_t count) {
  return InstallHook(platform::HookedInput::kMouse, events, count,
                     [this](platform::HookEvent event) { return MouseEventMatches(events_, count_, event.wParam); });
}

}  // namespace ravelo
