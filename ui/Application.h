#pragma once

#include <QApplication>

namespace ravelo {

// The Qt application of both programs. An exception that escapes an event handler is shown
// in an error box instead of ending the program. It lends the units below the widgets its busy
// cursor.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ravelo
