#include "catalog/Closequery.h"

namespace ravelo {

TCloseStep DecideClose(bool dialogOpen, bool minimizeOnClose, bool exitRequested) {
  if (dialogOpen) return TCloseStep::RestoreApplication;
  if (minimizeOnClose && !exitRequested) return TCloseStep::Minimise;
  return TCloseStep::Ask;
}

}  // namespace ravelo
