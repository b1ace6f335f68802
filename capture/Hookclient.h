#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputHook.h"

namespace ravelo {

// What the mouse and key triggers share: the desktop hook, installed while the series runs,
// and the event list it is compared with.
class THookClient {
 public:
  explicit THookClient(std::function<void()> onTrigger);
  ~THookClient();
  THookClient(const THookClient&) = delete;
  THookClient& operator=(const THookClient&) = delete;

  // Stops watching; events still on their way are dropped.
  void Uninstall();
  bool Installed() const { return hook_ != nullptr; }

 protected:
  // Watches the input; `matches` decides for each event whether it triggers. A hook that
  // cannot be installed is reported in an error box, and the series runs without it.
  bool InstallHook(platform::HookedInput input, const std::vector<std::int32_t>& events, std::size_t count,
                   std::function<bool(platform::HookEvent)> matches);

  std::vector<std::int32_t> events_;
  std::size_t count_ = 0;

 private:
  std::function<void()> onTrigger_;
  std::unique_ptr<platform::InputHook> hook_;
};

// Shows why the desktop's events cannot be watched.
void ReportHookFailure(const std::string& reason);

}  // namespace ravelo
