/*
 * Decides which hooked keystrokes trigger a shot: Install stores the filter and passes the hook a
 * matcher, which calls KeyEventMatches with the stored list.
 */
#include "capture/Keycapture.h"

#include <QString>

namespace ravelo {

namespace {
constexpr std::int32_t kKeyDown = 256;
constexpr std::int32_t kKeyUp = 257;
}  // namespace

bool KeyEventMatches(const std::vector<std::int32_t>& events, std::size_t count, const std::string& upperFilter,
                     std::uint32_t virtualKey, std::uint32_t flags) {
  const bool released = flags & platform::kKeyReleasedBit;
  const bool repeated = flags & platform::kKeyWasDownBit;
  bool match = false;
  // A negative code ends the list early, as the closing -1 of the dialog's lists does.
  for (std::size_t i = 0; i < count && i < events.size() && events[i] >= 0; ++i) {
    if (events[i] == kKeyUp && released) match = true;
    if (events[i] == kKeyDown && !released && !repeated) match = true;
  }
  if (!match) return false;
  return upperFilter.empty() || upperFilter.find(static_cast<char>(virtualKey & 0xFF)) != std::string::npos;
}

bool TKeyCapture::Install(const std::vector<std::int32_t>& events, std::size_t count, const std::string& filter) {
  // Virtual key codes of letters equal their upper-case ASCII codes: the A key is 65, so the
  // filter "abc" must become "ABC" to match it.
  filter_ = QString::fromStdString(filter).toUpper().toStdString();
  return InstallHook(platform::HookedInput::kKeys, events, count, [this](platform::HookEvent event) {
    return KeyEventMatches(events_, count_, filter_, event.wParam, event.lParam);
  });
}

}  // namespace ravelo
