#pragma once

#include <QApplication>

namespace ravelo {

// The Qt application of both programs. An exception that escapes an event handler is shown
// in an error box instead of ending the program.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ravelo
