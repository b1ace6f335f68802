#include "catalog/Closequery.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(CloseDecision, Table) {
  struct Case {
    bool dialogOpen, minimizeOnClose, exitRequested;
    TCloseStep step;
  } cases[] = {
      {true, false, false, TCloseStep::RestoreApplication},
      {true, true, true, TCloseStep::RestoreApplication},  // an open dialog wins even over "Esci"
      {false, true, false, TCloseStep::Minimise},          // close button with MinimizeOnClose
      {false, true, true, TCloseStep::Ask},                // "Esci" with MinimizeOnClose
      {false, false, false, TCloseStep::Ask},              // close button without it
      {false, false, true, TCloseStep::Ask},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideClose(c.dialogOpen, c.minimizeOnClose, c.exitRequested), c.step)
        << c.dialogOpen << c.minimizeOnClose << c.exitRequested;
}

TEST(CloseDecision, ARefusedExitLetsTheCloseButtonMinimiseAgain) {
  bool exitRequested = true;  // "Esci"
  ASSERT_EQ(DecideClose(false, true, exitRequested), TCloseStep::Ask);
  exitRequested = false;  // cleared before asking; the user answers no
  EXPECT_EQ(DecideClose(false, true, exitRequested), TCloseStep::Minimise);
}

}  // namespace
}  // namespace ravelo
