#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "tests/support/WaitUntil.h"

namespace ravelo::test {

// Another program that a test drives on its display (xcb), read line by line as it prints what
// it does; killed when the test is done with it.
class HelperProgram {
 public:
  // take() gets each line printed, trimmed. The program runs without the environment's
  // variables named in `without`.
  HelperProgram(const QString& program, const QStringList& arguments, std::function<void(const QString&)> take,
                const QStringList& without = {})
      : take_(std::move(take)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : without) environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    process_.setProcessEnvironment(environment);
    process_.start(program, arguments);
  }
  ~HelperProgram() {
    process_.kill();
    process_.waitForFinished();
  }
  HelperProgram(const HelperProgram&) = delete;
  HelperProgram& operator=(const HelperProgram&) = delete;

  // Reads what it prints until done() holds; false when it does not within the deadline.
  bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      Read();
      if (done()) return true;
      if (clock.elapsed() > kWaitMs) return false;
      process_.waitForReadyRead(50);
    }
  }
  // Reads what it has printed, until it has been quiet for a moment.
  void Drain() {
    do
      Read();
    while (process_.waitForReadyRead(300));
  }

 private:
  void Read() {
    while (process_.canReadLine()) take_(QString::fromUtf8(process_.readLine()).trimmed());
  }

  std::function<void(const QString&)> take_;
  QProcess process_;
};

}  // namespace ravelo::test
