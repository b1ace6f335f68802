#pragma once

namespace ravelo::test {

// Gives the process a session bus of its own, as a desktop has one, that
// DBUS_SESSION_BUS_ADDRESS then names and that ends with the process, with the desktop's
// accessibility bus on it and accessibility on, as a desktop with assistive tools has them.
// Called before the application is made, so that Qt finds it; the programs the tests start get
// the same bus. False when no bus could be started (no dbus-daemon installed) or accessibility
// not turned on.
bool StartOwnSessionBus();

}  // namespace ravelo::test
