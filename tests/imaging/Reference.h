#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the imaging tests compare against: independent programs and libraries.
namespace ravelo::test {

// Runs a command through the shell and returns what it wrote to standard output; fails the
// current test when it exits with an error and mustSucceed.
std::string RunCapture(const std::string& command, bool mustSucceed = true);

// ImageMagick's reading of a picture file as 8-bit red, green, blue triples, top row first.
// ImageMagick ends with an error status on some files it reads whole (a run-length stream
// without padding), so the caller checks what it wrote.
std::string MagickRgb(const std::string& path);

}  // namespace ravelo::test
