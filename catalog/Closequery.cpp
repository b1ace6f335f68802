#include "catalog/Closequery.h"

namespace ravelo {

TCloseStep DecideClose(bool dialogOpen, bool jobOnly, bool minimizeOnClose, bool exitRequested) {
  if (jobOnly && exitRequested) return TCloseStep::AskToStopJob;
  if (dialogOpen) return TCloseStep::RestoreApplication;
  if (minimizeOnClose && !exitRequested) return TCloseStep::Minimise;
  return TCloseStep::Ask;
}

}  // namespace ravelo
