#pragma once

#include <string>

namespace ravelo::test {

// Starts a server of this process's own (the program and its arguments, ending in null), which
// ends when the process ends, also on a crash; it is given file descriptor 3 to write a line
// to once it takes connections (its display number, its address). That line, empty when the
// server could not be started, ended or said nothing in time.
std::string StartOwnServer(const char* const argv[]);

}  // namespace ravelo::test
