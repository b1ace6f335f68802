#pragma once

#include <stop_token>
#include <string>

// What tells one state of the desktop's settings store from another: the user's database of
// dconf, which every write of a setting's new value replaces with a new file. A write of the
// value a setting already holds changes nothing there, and leaves no trace anywhere.
namespace ravelo::platform {

// The mark of the database as it stands; empty where the session keeps its settings elsewhere
// (GSETTINGS_BACKEND names another store) or the database does not exist.
std::string DesktopSettingsMark();

// Waits at most `ms` milliseconds for the database to differ from `before` (a write that
// another process makes) and gives its mark then; empty where it did not change in time or the
// wait was stopped.
std::string DesktopSettingsMarkChangedFrom(const std::string& before, int ms, std::stop_token stop);

}  // namespace ravelo::platform
