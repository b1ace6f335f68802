/*
 * Joins a desktop input hook to one callback: InstallHook hands the platform a handler that asks
 * `matches` about each event and calls onTrigger_ when it agrees.
 */
#include "capture/Hookclient.h"

#include "foundation/Support/Supportlanguage.h"
#include "platform/Services.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

void ReportHookFailure(const std::string& reason) {
  ShowErrorMessage(TranslateFormat("Messages.ErroreOsservaEventi",
                                   "Impossibile osservare gli eventi del mouse e della tastiera: {0}", {reason}),
                   Translate("Messages.TtlErrore", "Errore"));
}

THookClient::THookClient(std::function<void()> onTrigger) : onTrigger_(std::move(onTrigger)) {}

// hook_ is the last member and so is destroyed first, while the callback its handler uses still
// exists.
THookClient::~THookClient() = default;

bool THookClient::InstallHook(platform::HookedInput input, const std::vector<std::int32_t>& events,
                              std::size_t count, std::function<bool(platform::HookEvent)> matches) {
  // Stored before the hook exists, because a matcher such as TKeyCapture's reads these members at
  // every event.
  events_ = events;
  count_ = count;
  std::string error;
  hook_ = platform::CurrentServices().WatchInput(
      input,
      [this, matches = std::move(matches)](platform::HookEvent event) {
        if (matches(event)) onTrigger_();
      },
      &error);
  if (!hook_) ReportHookFailure(error);
  return hook_ != nullptr;
}

void THookClient::Uninstall() { hook_.reset(); }

}  // namespace ravelo
