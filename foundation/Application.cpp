/*
 * Catches standard exceptions that escape Qt event delivery, prints and shows their message, and
 * reports the event as not handled.
 */
#include "foundation/Application.h"

#include <cstdio>
#include <exception>

#include "foundation/Support/Supportmsg.h"

namespace ravelo {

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
