#pragma once

namespace ravelo {

// The program's entry point: one instance only, the data module, the main window and the
// background form created in that order, then the message loop. Returns the exit code.
int WinMain(int argc, char** argv);

}  // namespace ravelo
