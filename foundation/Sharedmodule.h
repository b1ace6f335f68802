#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The user data folder below which the program keeps everything per user, the two
// configuration stores of the process, the random file that keys the password cipher, and
// the program's small random-number helpers.
namespace ravelo {

class TConfigurazione;

// Creates the application configuration ("Config/<name>.ini" beside the program), resolves
// the user data folder from its "Avvio" "UserDir", makes sure "Support.dat" exists and
// creates the user configuration ("<user data>Config/<name>.ini"). Calling it again replaces
// both stores.
void InitSharedConfig(const std::string& name);
// Frees both stores; UserConfig() is null afterwards.
void FreeSharedConfig();
// The user configuration every unit reads and writes; null before InitSharedConfig.
TConfigurazione* UserConfig();
// The application configuration beside the program (read only); null before InitSharedConfig.
TConfigurazione* AppConfig();

// The user data folder for a "UserDir" value: "<UserAppData>" (the per-user data folder of
// the program), "<SharedAppData>" (the all-users one) or "<AppDir>" (the "User" folder beside
// the program), compared without case; any other value is a folder of its own, given a
// trailing "/" when it has none. A folder too long for the capture folder below it
// ("Screenshots/") gives the per-user folder.
std::string ResolveUserDataDir(const std::string& userDir);
// The folder ResolveUserDataDir gives, made by nothing.
std::string UserDataDirPath(const std::string& userDir);

// Sets the resolved user data folder (with its trailing "/").
void SetUserDataDir(std::string folder);
const std::string& UserDataDir();

// The user data folder, created when missing. Throws "Unable to create directory" while no
// folder has been set.
std::string UserDataFolder();
// UserDataFolder() + sub + "/", created with its parents when missing.
std::string UserSubFolder(std::string_view sub);
std::string UserTempFolder();

// The path of "<user data>Support.dat", written when missing.
std::string SupportFile();
// UserDataFolder() + name; when no such file exists, a new one of 4096 to 6140 bytes from the
// system's random source is written with mode 0600. A file of another size is reported and
// written again. A file that cannot be written is
// reported once per run, as is one that is there but cannot be read (it is kept: it holds the
// key of the stored passwords); the path is returned all the same, and values enciphered with
// it then count as not stored.
std::string EnsureRandomDataFile(const std::string& name);
// 0 when the random file at path can be opened for reading, else why not (an errno value).
int RandomDataFileReadError(const std::string& path);

// Seeds this thread's generator from the current time in seconds.
void SeedRandom();
// 0 when n is 0, else a pseudo-random value from 0 to n - 1.
std::int32_t RandomInt(std::int32_t n);

}  // namespace ravelo
