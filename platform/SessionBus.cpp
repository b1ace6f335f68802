#include "platform/SessionBus.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelo::platform {

// Without an address the bus library would start a bus for the display: it forks the program,
// threads and all, and runs code in the child before the exec that can wait for ever on a lock
// another thread held at the fork, while the program waits for the bus and shows nothing. Such a
// bus, ours alone, would hold nothing Qt looks for there (a notification host, a menu registrar).
// An address set but empty names no bus either: the library treats it as unset and starts one.
std::string AddressWithoutASessionBus(const char* address, const char* runtimeFolder) {
  if (address && *address) return {};
  struct stat socket {};
  if (runtimeFolder && ::stat((std::string(runtimeFolder) + "/bus").c_str(), &socket) == 0 &&
      S_ISSOCK(socket.st_mode) && socket.st_uid == ::getuid())
    return {};
  return "disabled:";
}

bool SessionHasBus() {
  return AddressWithoutASessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")).empty();
}

void StartNoSessionBus() {
  const std::string address =
      AddressWithoutASessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace ravelo::platform
