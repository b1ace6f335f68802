#pragma once

#include <gtest/gtest.h>

namespace ravelo::test {

// True when $DISPLAY names an X server; the test command starts Xvfb for the X11 tests.
bool HaveDisplay();

}  // namespace ravelo::test

// Skips the current test when there is no X server to talk to.
#define REQUIRE_DISPLAY()                                            \
  do {                                                               \
    if (!::ravelo::test::HaveDisplay()) GTEST_SKIP() << "no X display"; \
  } while (0)
