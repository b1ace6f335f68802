/*
 * Builds the mark from the stat data of dconf's database file, without opening it, and waits for a
 * change by taking the mark again every 20 ms.
 */
#include "platform/DesktopSettingsMark.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ravelo::platform {
namespace {

bool KeptByDconf() {
  const char* backend = std::getenv("GSETTINGS_BACKEND");
  return !backend || !*backend || std::string(backend) == "dconf";
}

std::string DatabasePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
  if (config && *config == '/') return std::string(config) + "/dconf/user";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/dconf/user";
}

}  // namespace

std::string DesktopSettingsMark() {
  struct stat info {};
  if (!KeptByDconf() || ::stat(DatabasePath().c_str(), &info) != 0) return {};
  // dconf renames a new file over the database on each write: the inode tells writes apart even
  // within one tick of the file system's clock.
  return "dconf " + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
         std::to_string(info.st_size);
}

std::string DesktopSettingsMarkChangedFrom(const std::string& before, int ms, std::stop_token stop) {
  if (!KeptByDconf()) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::string now = DesktopSettingsMark();
    // A missing database keeps the wait going; with an empty `before`, the first file to appear
    // counts as the change.
    if (!now.empty() && now != before) return now;
    // Tested after the look, so the database is looked at once even with `ms` at 0.
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace ravelo::platform
