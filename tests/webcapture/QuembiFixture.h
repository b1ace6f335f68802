#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Bmpfile.h"
#include "platform/HandBack.h"
#include "tests/support/TempDir.h"
#include "tests/webcapture/PageServer.h"
#include "webcapture/Quembimain.h"

namespace ravelo::test {

constexpr int kWaitMs = 60000;

// Runs the event loop until sender emits signal (true) or the wait runs out (false); start
// runs once the connection is made.
template <class Sender, class Signal, class Start>
bool WaitFor(Sender* sender, Signal signal, Start start, int ms = kWaitMs) {
  QEventLoop loop;
  bool seen = false;
  const auto connection = QObject::connect(sender, signal, &loop, [&] {
    seen = true;
    loop.quit();
  });
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  start();
  if (!seen) loop.exec();
  QObject::disconnect(connection);
  return seen;
}

// Runs the event loop until the condition holds (true) or the wait runs out (false).
template <class Condition>
bool WaitUntil(Condition condition, int ms = kWaitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// Runs a script in the page and returns its value.
QVariant RunScript(TFormQuembiMain& form, const QString& script);

// A Quembi window on pages served from tests/webcapture/pages, handing back to a receiver of
// the test's own, with message boxes answered and recorded.
class QuembiWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<TFormQuembiMain> Open(std::vector<std::string> args);
  static bool Load(TFormQuembiMain& form, const QString& url);
  // Runs a capture command and waits for its end.
  static bool Run(TFormQuembiMain& form, void (TFormQuembiMain::*command)());
  static TBmpImage HandedBack(std::int64_t number);
  std::unique_ptr<platform::HandBackReceiver> Receiver();
  std::vector<std::string> Arguments(const platform::HandBackReceiver& receiver);

  static inline PageServer* server_ = nullptr;
  TempDir runtime_, data_;
  std::vector<std::string> boxes_;
  std::vector<std::int64_t> received_;
};

}  // namespace ravelo::test
