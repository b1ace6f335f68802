/*
 * Routes event delivery through a catch for standard exceptions, lends hashing code a wait cursor
 * and watches for file dialogs being shown. The filter sits on the application object, which also
 * owns it, so it sees events bound for other objects first.
 */
#include "ui/Application.h"

#include <cstdio>
#include <exception>

#include <QFileDialog>

#include "foundation/SecHash.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Fits every file dialog to its headings as it shows, however it was opened.
class TFileDialogFitter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) FitFileDialog(*dialog);
    // False lets the dialog still receive its own show event.
    return false;
  }
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  SetHashBusyCursor([](bool busy) { busy ? setOverrideCursor(Qt::WaitCursor) : restoreOverrideCursor(); });
  installEventFilter(new TFileDialogFitter(this));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled error: %s\n", e.what());
    ShowAppError(e.what());
  }
  // Reached only after a caught exception, reporting the event as unhandled.
  return false;
}

}  // namespace ravelo
