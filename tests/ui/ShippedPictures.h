#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/Support/Supportfiles.h"

namespace ravelo::test {

// The shipped button pictures beside the test program, as they are beside the program; each
// copy is renamed into place, so that a test running beside this one never sees half a picture.
inline void InstallShippedPictures() {
  namespace fs = std::filesystem;
  const std::string pics = GetAppSubFolder("pics");
  fs::create_directories(pics);
  for (const auto& entry : fs::directory_iterator(std::string(RAVELO_SOURCE_DIR) + "/data/pics")) {
    const std::string target = pics + entry.path().filename().string();
    const std::string copy = target + "." + std::to_string(::getpid());
    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    fs::rename(copy, target);
  }
}

}  // namespace ravelo::test
