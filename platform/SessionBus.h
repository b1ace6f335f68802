#pragma once

#include <string>

// The desktop's session bus, which Qt asks for on its own (the notification area's icon, the
// menu bar) through the system's bus library.
namespace ravelo::platform {

// The bus address that keeps the bus library from starting a session bus of its own: "disabled:",
// an address of no kind it knows, so that it gives up at once. Empty when the session already
// has a bus: an address in `address` (DBUS_SESSION_BUS_ADDRESS, null when unset; an empty one
// names none), or our socket "bus" in `runtimeFolder` (XDG_RUNTIME_DIR, null when unset).
std::string AddressWithoutASessionBus(const char* address, const char* runtimeFolder);

// Whether the session has a bus by the environment of the process: asking Qt for one where
// there is none would have the bus library start one.
bool SessionHasBus();

// Puts that address in the environment when the session has no bus. Called first in main,
// before any thread runs; the programs started from ours inherit it.
void StartNoSessionBus();

}  // namespace ravelo::platform
