#pragma once

#include <string>

namespace ravelo {

// The text shown when another instance holds the single-instance guard.
inline std::string InstanceRunningMessage(int errorCode) {
  return "There is an instance of Ravelo already running!\n\nL'applicativo risulta già in uso (" +
         std::to_string(errorCode) + ")";
}

// The text shown when the single-instance guard cannot be taken although no other instance
// holds it (the runtime folder cannot be written, say): failure names the file and the
// system's reason. Shown before any language is known, so in both languages, as the text above.
inline std::string InstanceGuardFailedMessage(const std::string& failure) {
  return "Ravelo cannot start: " + failure + "\n\nL'applicativo non pu\xC3\xB2 essere avviato.";
}

// The program's entry point: one instance only, the data module, the main window and the
// background form created in that order, then the message loop. Returns the exit code.
int WinMain(int argc, char** argv);

}  // namespace ravelo
