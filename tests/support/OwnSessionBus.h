#pragma once

#include <string>

namespace ravelo::test {

// Gives the process a session bus of its own, as a desktop has one, that
// DBUS_SESSION_BUS_ADDRESS then names and that ends with the process, with the desktop's
// accessibility bus on it and its switches off, as on a desktop without assistive tools.
// Called before the application is made, so that Qt finds it; the programs the tests start get
// the same bus. False when no bus could be started (no dbus-daemon installed) or it has no
// accessibility bus.
bool StartOwnSessionBus();
// The same with the settings kept as a desktop keeps them, by dconf, in `configFolder`
// (XDG_CONFIG_HOME of this process and of the programs the bus starts).
bool StartOwnSessionBusWithSettingsIn(const std::string& configFolder);

// Sets a switch of the desktop's accessibility ("IsEnabled", "ScreenReaderEnabled") on the
// session bus, as an assistive tool does; false when it could not be set.
bool SetAccessibilitySwitch(const char* name, bool on);

}  // namespace ravelo::test
