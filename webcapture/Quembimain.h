#pragma once

#include <QMainWindow>

namespace ravelo {

// The companion program's window: a web page and the commands that capture it.
class TQuembiMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TQuembiMain(QWidget* parent = nullptr);
};

}  // namespace ravelo
