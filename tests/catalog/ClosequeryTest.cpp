#include "catalog/Closequery.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(CloseDecision, Table) {
  struct Case {
    bool dialogOpen;
    TJobWindow job;
    bool minimizeOnClose, exitRequested;
    TCloseStep step;
  };
  constexpr TJobWindow None = TJobWindow::None, Running = TJobWindow::Running, Ended = TJobWindow::Ended;
  const Case cases[] = {
      {true, None, false, false, TCloseStep::RestoreApplication},
      {true, None, true, true, TCloseStep::RestoreApplication},  // an open dialog wins even over "Esci"
      {false, None, true, false, TCloseStep::Minimise},          // close button with MinimizeOnClose
      {false, None, true, true, TCloseStep::Ask},                // "Esci" with MinimizeOnClose
      {false, None, false, false, TCloseStep::Ask},              // close button without it
      {false, None, false, true, TCloseStep::Ask},
      {true, Running, true, true, TCloseStep::AskToStopJob},      // "Esci dal programma" during a job
      {true, Running, false, true, TCloseStep::AskToStopJob},
      {true, Running, true, false, TCloseStep::RestoreApplication},  // the close button during a job
      {true, Running, false, false, TCloseStep::RestoreApplication},
      {true, Ended, true, true, TCloseStep::AskAndCloseJob},  // "Esci" over an ended job's window
      {true, Ended, false, true, TCloseStep::AskAndCloseJob},
      {true, Ended, true, false, TCloseStep::RestoreApplication},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideClose(c.dialogOpen, c.job, c.minimizeOnClose, c.exitRequested), c.step)
        << c.dialogOpen << static_cast<int>(c.job) << c.minimizeOnClose << c.exitRequested;
}

TEST(CloseDecision, ARefusedExitLetsTheCloseButtonMinimiseAgain) {
  bool exitRequested = true;  // "Esci"
  ASSERT_EQ(DecideClose(false, TJobWindow::None, true, exitRequested), TCloseStep::Ask);
  exitRequested = false;  // cleared before asking; the user answers no
  EXPECT_EQ(DecideClose(false, TJobWindow::None, true, exitRequested), TCloseStep::Minimise);
}

}  // namespace
}  // namespace ravelo
