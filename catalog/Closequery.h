#pragma once

// Whether a request to close the main window closes it, and how.
namespace ravelo {

enum class TCloseStep {
  RestoreApplication,  // a program dialog is open: bring the application back, stay open
  Minimise,            // MinimizeOnClose without an exit command: minimise, stay open
  Ask,                 // ask "Uscire dall'applicazione?"; only yes closes
  AskToStopJob,        // an exit command during a job: ask whether to stop it and exit
};

// The step for a close request. dialogOpen: one of the program's dialogs is open, a job's
// window too; jobOnly: that is a job's window with its job running, and nothing stands above
// it. exitRequested is what the exit commands set; the caller clears it on every step but
// Minimise, so a refused or stopped exit leaves the close button as it was.
TCloseStep DecideClose(bool dialogOpen, bool jobOnly, bool minimizeOnClose, bool exitRequested);

}  // namespace ravelo
