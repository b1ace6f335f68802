#pragma once

// Whether a request to close the main window closes it, and how.
namespace ravelo {

enum class TCloseStep {
  RestoreApplication,  // a program dialog is open: bring the application back, stay open
  Minimise,            // MinimizeOnClose without an exit command: minimise, stay open
  Ask,                 // ask "Uscire dall'applicazione?"; only yes closes
  AskToStopJob,        // an exit command during a job: ask whether to stop it and exit
  AskAndCloseJob,      // an exit command over the window of an ended job: ask as Ask; yes closes
                       // that window, then the program
};

// The job's window when it is the one dialog open and nothing stands above it.
enum class TJobWindow { None, Running, Ended };

// The step for a close request. dialogOpen: one of the program's dialogs is open, a job's
// window too. exitRequested is what the exit commands set; the caller clears it on every step
// but Minimise, so a refused or stopped exit leaves the close button as it was.
TCloseStep DecideClose(bool dialogOpen, TJobWindow job, bool minimizeOnClose, bool exitRequested);

}  // namespace ravelo
