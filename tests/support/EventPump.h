#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "tests/support/WaitUntil.h"

namespace ravelo::test {

// Handles the application's events until done says so or ms milliseconds have passed; done's
// last answer.
inline bool PumpUntil(const std::function<bool()>& done, int ms = kWaitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace ravelo::test
