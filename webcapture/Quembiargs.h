#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravelo {

// The companion's command line: the language name, then the decimal id of the window that
// takes the captures back. Fewer than two arguments mean the program works alone.
struct TQuembiArgs {
  std::string Language;       // empty: the built-in texts
  std::uint64_t Receiver = 0;  // 0: standalone
  std::string Error;          // not empty when the arguments are refused

  bool Standalone() const { return Receiver == 0; }
};

// A bare file name: no folder part, not "." or "..", no control characters.
bool IsBareName(const std::string& name);

// The arguments after the program's name. The language must be a bare name (it names a file
// of the Langs folder); the receiver a decimal window id from 1 to 2^32 - 1.
TQuembiArgs ParseQuembiArgs(const std::vector<std::string>& args);

}  // namespace ravelo
