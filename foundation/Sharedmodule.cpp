#include "foundation/Sharedmodule.h"

#include <ctime>

#include "foundation/Exception.h"
#include "foundation/Random.h"
#include "platform/Folders.h"

namespace ravelo {
namespace {

std::string gUserDataDir;

std::string Created(std::string folder) {
  if (gUserDataDir.empty()) throw Exception("Unable to create directory");
  platform::ForceDirectories(folder);
  return folder;
}

}  // namespace

void SetUserDataDir(std::string folder) { gUserDataDir = std::move(folder); }

const std::string& UserDataDir() { return gUserDataDir; }

std::string UserDataFolder() { return Created(gUserDataDir); }

std::string UserSubFolder(std::string_view sub) { return Created(gUserDataDir + std::string(sub) + "/"); }

std::string UserTempFolder() { return UserSubFolder("Temp"); }

void SeedRandom() { RandomSource::ForThisThread().Seed(static_cast<std::uint32_t>(std::time(nullptr))); }

std::int32_t RandomInt(std::int32_t n) { return RandomSource::ForThisThread().Below(n); }

}  // namespace ravelo
