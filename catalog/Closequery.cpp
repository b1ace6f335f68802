/*
 * Reduces a close request to one step; the job tests come before dialogOpen, which a job's window
 * also sets and would otherwise hide them.
 */
#include "catalog/Closequery.h"

namespace ravelo {

TCloseStep DecideClose(bool dialogOpen, TJobWindow job, bool minimizeOnClose, bool exitRequested) {
  if (job == TJobWindow::Running && exitRequested) return TCloseStep::AskToStopJob;
  if (job == TJobWindow::Ended && exitRequested) return TCloseStep::AskAndCloseJob;
  if (dialogOpen) return TCloseStep::RestoreApplication;
  if (minimizeOnClose && !exitRequested) return TCloseStep::Minimise;
  return TCloseStep::Ask;
}

}  // namespace ravelo
