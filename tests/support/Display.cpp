#include "tests/support/Display.h"

#include <cstdlib>

namespace ravelo::test {

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace ravelo::test
