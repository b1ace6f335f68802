// The main window's end ordered from outside: a logout, a kill, Ctrl+C in its terminal.

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <cstdio>

#include "app/Ravelomain.h"
#include "capture/Pickform.h"
#include "catalog/Datamodule.h"
#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"
#include "ui/Parentedmodalform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// How often the end looks again at what stands above the main loop: a stopped job or a
// dismissed box takes some turns of the loop to go.
constexpr int kTerminationStepMs = 50;

// What stands above the main loop and goes by its Escape key: an open menu, a box or dialog,
// a capture's pick. Null when nothing does. The job's window goes with its job.
QWidget* NextToDismiss() {
  if (QWidget* menu = QApplication::activePopupWidget()) return menu;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != FormVisualProgress) return modal;
  if (TModalForm* form = FindActiveModalForm(); form && form != FormVisualProgress) return form;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && qobject_cast<TPickForm*>(window)) return window;
  return nullptr;
}

// Escape, as the user would press it. False when a dialog stays: it would not let go of what
// it holds without an answer.
bool Dismiss(QWidget* window) {
  QPointer<QWidget> watched = window;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &escape);
  return !(watched && qobject_cast<QDialog*>(watched) && watched->isVisible());
}

}  // namespace

void TFormRaveloMain::Terminate() {
  if (terminating_ || closing_) return;
  terminating_ = true;
  SetUnattended(true);
  connect(&terminationSteps_, &QTimer::timeout, this, &TFormRaveloMain::TerminationStep, Qt::UniqueConnection);
  terminationSteps_.start(kTerminationStepMs);
  TerminationStep();
}

void TFormRaveloMain::TerminationStep() {
  if (!terminating_) return;
  if (QWidget* above = NextToDismiss()) {
    if (!Dismiss(above)) GiveUpTermination("a dialog keeps work that it cannot save");
    return;
  }
  if (FormVisualProgress) {
    const TProgressThread* job = FormVisualProgress->Job();
    if (!(job && job->IsCancelled())) StopRunningJob();
    return;
  }
  // A loop of the program's own that nothing above stands for (a capture's pause) ends by
  // itself, and so does the start's reading of the catalog.
  if (QThread::currentThread()->loopLevel() > 1 || DC->CatalogLoading()) return;
  terminationSteps_.stop();
  exitConfirmed_ = true;
  RequestExit();
  exitConfirmed_ = false;
  if (terminating_ && !closing_) GiveUpTermination("the exit did not close the window");
}

void TFormRaveloMain::GiveUpTermination(const char* why) {
  terminating_ = false;
  terminationSteps_.stop();
  SetUnattended(false);
  std::fprintf(stderr, "Not ended from outside: %s\n", why);
}

}  // namespace ravelo
