#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/Hookclient.h"

namespace ravelo {

// Whether a hooked keystroke (virtual key, flags) triggers a shot: the event list holds 256
// (a fresh press; repeats do not count) and 257 (a release) among its first `count` codes, and
// the key's character is in the upper-cased filter unless the filter is empty.
bool KeyEventMatches(const std::vector<std::int32_t>& events, std::size_t count, const std::string& upperFilter,
                     std::uint32_t virtualKey, std::uint32_t flags);

// The keyboard trigger of a capture series: while installed, every chosen keystroke anywhere
// on the desktop calls the trigger on the GUI thread. The keystrokes are looked at only to
// decide the trigger: never logged nor kept.
class TKeyCapture : public THookClient {
 public:
  using THookClient::THookClient;

  bool Install(const std::vector<std::int32_t>& events, std::size_t count, const std::string& filter);

 private:
  std::string filter_;  // upper-cased
};

}  // namespace ravelo
