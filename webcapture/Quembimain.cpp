#include "webcapture/Quembimain.h"

namespace ravelo {

TQuembiMain::TQuembiMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("QuembiMain"));
  setWindowTitle(QStringLiteral("Quembi"));
  resize(800, 600);
}

}  // namespace ravelo
