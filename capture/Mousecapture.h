#pragma once

#include <cstdint>
#include <vector>

#include "capture/Hookclient.h"

namespace ravelo {

// Whether a hooked mouse message (513 to 522) is among the first `count` codes of the event
// list, which ends at its first negative entry.
bool MouseEventMatches(const std::vector<std::int32_t>& events, std::size_t count, std::uint32_t message);

// The mouse trigger of a capture series: while installed, every chosen mouse event anywhere
// on the desktop calls the trigger on the GUI thread.
class TMouseCapture : public THookClient {
 public:
  using THookClient::THookClient;

  bool Install(const std::vector<std::int32_t>& events, std::size_t count);
};

}  // namespace ravelo
