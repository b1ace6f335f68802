#pragma once

#include <string>
#include <string_view>

// Data files that ship beside the program and that a user may keep a copy of in the user
// data folder (effects, brushes): reads look in the user data folder first.
namespace ravelo {

// UserDataDir() + folder + "/" + fileName when that file exists, else the same path beside
// the program.
std::string DataFilePath(std::string_view folder, std::string_view fileName);

}  // namespace ravelo
