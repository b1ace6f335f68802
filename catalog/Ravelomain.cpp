/*
 * Sets up the main window's object name, title and starting size, and defines the global pointer
 * to it.
 */
#include "catalog/Ravelomain.h"

#include "foundation/Support/Supportmsg.h"

namespace ravelo {

TFormRaveloMain* FormRaveloMain = nullptr;

TFormRaveloMain::TFormRaveloMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FormRaveloMain"));
  setWindowTitle(QString::fromStdString(ApplicationTitle()));
  resize(900, 640);
}

}  // namespace ravelo
