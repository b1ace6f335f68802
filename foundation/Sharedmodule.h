#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The user data folder below which the program keeps everything per user, and the program's
// small random-number helpers.
namespace ravelo {

// Sets the resolved user data folder (with its trailing "/"); done once at start.
void SetUserDataDir(std::string folder);
const std::string& UserDataDir();

// The user data folder, created when missing. Throws "Unable to create directory" while no
// folder has been set.
std::string UserDataFolder();
// UserDataFolder() + sub + "/", created with its parents when missing.
std::string UserSubFolder(std::string_view sub);
std::string UserTempFolder();

// Seeds this thread's generator from the current time in seconds.
void SeedRandom();
// 0 when n is 0, else a pseudo-random value from 0 to n - 1.
std::int32_t RandomInt(std::int32_t n);

}  // namespace ravelo
