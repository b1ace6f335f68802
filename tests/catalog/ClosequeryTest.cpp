#include "catalog/Closequery.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(CloseDecision, Table) {
  struct Case {
    bool dialogOpen, jobOnly, minimizeOnClose, exitRequested;
    TCloseStep step;
  } cases[] = {
      {true, false, false, false, TCloseStep::RestoreApplication},
      {true, false, true, true, TCloseStep::RestoreApplication},  // an open dialog wins even over "Esci"
      {false, false, true, false, TCloseStep::Minimise},          // close button with MinimizeOnClose
      {false, false, true, true, TCloseStep::Ask},                // "Esci" with MinimizeOnClose
      {false, false, false, false, TCloseStep::Ask},              // close button without it
      {false, false, false, true, TCloseStep::Ask},
      {true, true, true, true, TCloseStep::AskToStopJob},         // "Esci dal programma" during a job
      {true, true, false, true, TCloseStep::AskToStopJob},
      {true, true, true, false, TCloseStep::RestoreApplication},  // the close button during a job
      {true, true, false, false, TCloseStep::RestoreApplication},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideClose(c.dialogOpen, c.jobOnly, c.minimizeOnClose, c.exitRequested), c.step)
        << c.dialogOpen << c.jobOnly << c.minimizeOnClose << c.exitRequested;
}

TEST(CloseDecision, ARefusedExitLetsTheCloseButtonMinimiseAgain) {
  bool exitRequested = true;  // "Esci"
  ASSERT_EQ(DecideClose(false, false, true, exitRequested), TCloseStep::Ask);
  exitRequested = false;  // cleared before asking; the user answers no
  EXPECT_EQ(DecideClose(false, false, true, exitRequested), TCloseStep::Minimise);
}

}  // namespace
}  // namespace ravelo
