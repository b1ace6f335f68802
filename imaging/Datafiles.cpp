/*
 * Picks between a user's copy and the shipped copy of a data file, testing the disk again on each
 * call.
 */
#include "imaging/Datafiles.h"

#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"

namespace ravelo {

std::string DataFilePath(std::string_view folder, std::string_view fileName) {
  const std::string relative = std::string(folder) + "/" + std::string(fileName);
  // Without a user folder the bare relative path would be tested against the current directory.
  if (!UserDataDir().empty() && FileExists(UserDataDir() + relative)) return UserDataDir() + relative;
  return GetAppSubFolder(folder) + std::string(fileName);
}

}  // namespace ravelo
