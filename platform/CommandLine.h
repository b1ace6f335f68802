#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravelo::platform {

// Splits a command line into arguments by the Windows rules that the program's command-line
// settings are written for: blanks and tabs separate arguments; double quotes group; inside
// quotes "" is one quote; 2n backslashes before a quote give n backslashes and the quote
// groups, 2n+1 give n backslashes and a literal quote; other backslashes are literal. The
// first argument (the program) ends at the next quote when it starts with one, and takes
// backslashes literally.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace ravelo::platform
