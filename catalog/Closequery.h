#pragma once

// Whether a request to close the main window closes it, and how.
namespace ravelo {

enum class TCloseStep {
  RestoreApplication,  // a program dialog is open: bring the application back, stay open
  Minimise,            // MinimizeOnClose without an exit command: minimise, stay open
  Ask,                 // ask "Uscire dall'applicazione?"; only yes closes
};

// The step for a close request. exitRequested is what the exit commands set; when the step is
// Ask the caller clears it before asking, so a refused exit leaves the close button minimising
// again.
TCloseStep DecideClose(bool dialogOpen, bool minimizeOnClose, bool exitRequested);

}  // namespace ravelo
