#pragma once

#include <gtest/gtest.h>

namespace ravelo::test {

// True when $DISPLAY names an X server; the test command starts Xvfb for the X11 tests.
// The first call with a display also takes the server for the rest of the process: tests that
// make windows, grab the pointer or press keys would disturb each other when ctest runs them
// side by side, so each test process that uses the display waits for the one before it.
bool HaveDisplay();

}  // namespace ravelo::test

// Skips the current test when there is no X server to talk to.
#define REQUIRE_DISPLAY()                                            \
  do {                                                               \
    if (!::ravelo::test::HaveDisplay()) GTEST_SKIP() << "no X display"; \
  } while (0)
