#pragma once

#include <gtest/gtest.h>

namespace ravelo::test {

// True when $DISPLAY names an X server; the test command starts Xvfb for the X11 tests.
// The first call with a display gives the process an X server of its own, a private Xvfb that
// $DISPLAY then names and that ends with the process: tests that make windows, grab the
// pointer or press keys would otherwise disturb each other when ctest runs them side by side.
// Without Xvfb the process takes the test command's server for the rest of its run, each test
// process that uses it waiting for the one before it. A test program whose application runs on
// the display calls it before it makes the application; the programs it starts get the same
// display.
bool HaveDisplay();

// Calls HaveDisplay unless the program only lists its tests.
void UseOwnDisplayForTests();

}  // namespace ravelo::test

// Skips the current test when there is no X server to talk to.
#define REQUIRE_DISPLAY()                                            \
  do {                                                               \
    if (!::ravelo::test::HaveDisplay()) GTEST_SKIP() << "no X display"; \
  } while (0)
