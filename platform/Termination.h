#pragma once

#include <functional>

// The signals with which a program is ended from outside: SIGTERM (a desktop's logout, kill),
// SIGINT (Ctrl+C in the terminal it was started from) and SIGHUP (that terminal closed). A
// signal the program was started with ignored (nohup) stays ignored.
namespace ravelo::platform {

// onTermination runs on the GUI thread, from its event loop, when one of the signals comes, so
// that the program can end as it does by itself. A second signal ends the program at once. From
// the GUI thread, once the application object exists; a later call replaces onTermination. False,
// with a line on the error output, when the signals cannot be caught.
bool OnTermination(std::function<void()> onTermination);

// OnTermination that ends the event loop as a quit does, so that the destructors that follow put
// away what the program holds, files half written among them.
bool QuitOnTermination();

}  // namespace ravelo::platform
