#pragma once

#include <cstdint>

namespace ravelo::platform {

// Whether a terminal drawn by the program `emulator` shows a screen that a program of its own
// draws (a pager, an editor): a program other than the terminal's first one (its shell) holds
// the foreground and reads the keys one by one with no echo. What the terminal keeps of its
// earlier lines, which its wheel scrolls, is then what the shell showed before that program.
// False for a program that is not a terminal, or whose terminals cannot be read.
bool TerminalShowsAProgramsOwnScreen(std::int64_t emulator);

}  // namespace ravelo::platform
