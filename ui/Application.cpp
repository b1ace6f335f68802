#include "ui/Application.h"

#include <cstdio>
#include <exception>

#include "foundation/SecHash.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  SetHashBusyCursor([](bool busy) { busy ? setOverrideCursor(Qt::WaitCursor) : restoreOverrideCursor(); });
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled error: %s\n", e.what());
    ShowAppError(e.what());
  }
  return false;
}

}  // namespace ravelo
