#pragma once

#include <functional>

#include "capture/Screengrabber.h"

namespace ravelo {
class TPickForm;
}

namespace ravelo::test {

// Runs the action once a pick form is shown and holds the pointer. A form that never gets
// ready within the test deadline is closed (cancelled), so that a failing test does not hang.
void WhenPickReady(std::function<void(TPickForm&)> action);

// Drops the actions of WhenPickReady still waiting for a form.
void CancelPickWatches();

// A grabber that waits for nothing and leaves the application and the clipboard alone.
struct QuietGrabber : TScreenGrabber {
  QuietGrabber() {
    Delay = 0;
    Auto = false;
    Minimize = false;
  }
};

}  // namespace ravelo::test
