#pragma once

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/AtomicFile.h"

// Kills at a chosen step of the program's file writes (TAtomicWriteStep): a child process runs
// the write and is ended by SIGKILL, as kill -9 ends it, exactly there.
namespace ravelo::test {

// The number of steps the writes of work take; work runs in this process.
inline int CountWriteSteps(const std::function<void()>& work) {
  int steps = 0;
  SetAtomicWriteStepHook([&steps](TAtomicWriteStep) { ++steps; });
  work();
  SetAtomicWriteStepHook(nullptr);
  return steps;
}

// Runs work in a child process that is killed at the step-th step, counted from 0: prepare runs
// first in the child and installs the step hooks, each of which calls the function it is given
// at every step. True when the child died so; a child whose work ends first leaves with 0, or 1
// when work throws.
inline bool RunKilledAtStep(int step, const std::function<void(const std::function<void()>&)>& prepare,
                            const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    int steps = 0;
    prepare([&steps, step] {
      if (steps++ == step) ::raise(SIGKILL);
    });
    try {
      work();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// RunKilledAtStep at the steps of the child's writes, its temporary files recorded in journal.
inline bool RunKilledAtWriteStep(int step, const std::string& journal, const std::function<void()>& work) {
  return RunKilledAtStep(
      step,
      [&journal](const std::function<void()>& reached) {
        SetTemporaryFileJournal(journal);
        SetAtomicWriteStepHook([reached](TAtomicWriteStep) { reached(); });
      },
      work);
}

// moments steps of a write of steps steps, spread evenly from the first to the last.
inline std::vector<int> SpreadSteps(int steps, int moments) {
  std::vector<int> spread;
  for (int i = 0; i < moments; ++i) spread.push_back(moments > 1 ? i * (steps - 1) / (moments - 1) : 0);
  return spread;
}

// Kills work, which writes fresh over target, at moments steps spread over its writes, target
// holding old before each run; after each kill target must hold old or fresh, whole, and once
// nextStart has run (the program's clean-up at its start, the journal set) the target's folder
// must hold nothing else. A write of fewer than minSteps steps fails: it is not the program's.
inline void ExpectKillsLeaveTheOldFileOrTheNew(const std::string& target, const std::string& old,
                                                const std::string& fresh, const std::string& journal,
                                                const std::function<void()>& work,
                                                const std::function<void()>& nextStart, int minSteps,
                                                int moments = 20) {
  ASSERT_NE(old, fresh);
  ASSERT_TRUE(WriteFileAtomically(target, old));
  const int steps = CountWriteSteps(work);
  ASSERT_GE(steps, minSteps) << "the write does not go through the program's writer";
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  for (const int step : SpreadSteps(steps, moments)) {
    SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
    ASSERT_TRUE(WriteFileAtomically(target, old));
    EXPECT_TRUE(RunKilledAtWriteStep(step, journal, work)) << "the write was not killed";
    std::string now;
    ASSERT_TRUE(ReadWholeFile(target, now));
    EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes, neither the " << old.size()
                                            << " of the old file nor the " << fresh.size() << " of the new one";
    SetTemporaryFileJournal(journal);
    nextStart();
    SetTemporaryFileJournal("");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "a temporary file outlived the next start";
  }
}

}  // namespace ravelo::test
