#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace ravelo::test {

// Handles the application's events until done says so or ms milliseconds have passed; done's
// last answer.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace ravelo::test
