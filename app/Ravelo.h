#pragma once

#include <string>

namespace ravelo {

// The text shown when another instance holds the single-instance guard.
inline std::string InstanceRunningMessage(int errorCode) {
  return "There is an instance of Ravelo already running!\n\nL'applicativo risulta già in uso (" +
         std::to_string(errorCode) + ")";
}

// The program's entry point: one instance only, the data module, the main window and the
// background form created in that order, then the message loop. Returns the exit code.
int WinMain(int argc, char** argv);

}  // namespace ravelo
