#pragma once

// The termination signals a desktop sends a program it ends (SIGTERM, and SIGINT from a
// terminal) end the event loop as a quit does, so that the destructors that follow put away
// what the program holds, files half written among them.
namespace ravelo::platform {

// From the GUI thread, once the application object exists. A second signal ends the program at
// once. False, with a line on the error output, when the signals cannot be caught.
bool QuitOnTermination();

}  // namespace ravelo::platform
