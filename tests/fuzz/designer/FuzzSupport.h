#pragma once

#include <string>

namespace ravelo::fuzz {

// Makes the one application object that fonts need (offscreen) and a private user data
// folder with Palette and Components/Pics, once per process; returns that folder.
const std::string& PrepareDesignerFuzzing();
// Writes bytes to a file below the private folder and returns its path.
std::string WriteFuzzFile(const std::string& relative, const std::string& bytes);

}  // namespace ravelo::fuzz
