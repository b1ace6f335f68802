/*
 * Gives the program's dialogs their shared behaviour: they follow the application's minimising,
 * restoring and activation, run modally and are then freed. Each dialog owns a TMinModal that
 * listens to the whole application and turns what it sees into three signals, which the dialog's
 * constructor connects to its own handlers. Since a dialog run with exec is gone when that
 * returns, results leave through the callback of ShowModalThen. The free functions build the
 * button row, find the dialog in use and report a failed creation.
 */
#include "ui/Parentedmodalform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "controls/FormPlacement.h"
#include "foundation/Sharedmodule.h"
#include "ui/Exceptmessage.h"
#include "ui/Support/Supportform.h"

namespace ravelo {

TMinModal::TMinModal(QWidget* form) : QObject(form), form_(form) {
  // Installed on the application object, the filter sees the events of all widgets, so eventFilter
  // tests the event type before anything else and lets each event continue.
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) emit ActivateApp();
  });
}

bool TMinModal::eventFilter(QObject* watched, QEvent* event) {
  // form_ is left out because MinModalRestore changes that window's own state, which must not come
  // back here as a new Restore.
  if (event->type() == QEvent::WindowStateChange && watched != form_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow()) {
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    const bool isMinimized = static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized;
    if (wasMinimized && !isMinimized) emit Restore();
    if (!wasMinimized && isMinimized) emit Minimize();
  }
  return QObject::eventFilter(watched, event);
}

TModalForm::TModalForm(QWidget* owner) : QDialog(owner), minModal_(new TMinModal(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  connect(minModal_, &TMinModal::Restore, this, &TModalForm::MinModalRestore);
  connect(minModal_, &TMinModal::Minimize, this, &TModalForm::MinModalMinimize);
  connect(minModal_, &TMinModal::ActivateApp, this, &TModalForm::MinModalActivateApp);
}

TModalForm::~TModalForm() {
  // Done here rather than left to Qt's child clean-up, which runs in the base destructors: by then
  // the TModalForm part is gone, and a signal from the filter would reach its handlers.
  delete minModal_;
  minModal_ = nullptr;
}

bool TModalForm::IsInUse() const {
  const QWidget* modal = QApplication::activeModalWidget();
  return isVisible() && isEnabled() && (!modal || modal == this);
}

void TModalForm::MinModalRestore() { setWindowState(windowState() & ~Qt::WindowMinimized); }

bool TModalForm::MinModalActivateApp() {
  if (!IsInUse()) return false;
  // Both timers have the dialog as context, so a dialog closed within the 150 ms simply drops
  // them.
  QTimer::singleShot(75, this, &TModalForm::BringToFront);
  QTimer::singleShot(150, this, [this] { activateWindow(); });
  return true;
}

void TModalForm::BringToFront() {
  raise();
  activateWindow();
}

int TModalForm::ShowModalThen(const std::function<void(int result)>& onClose) {
  // finished is emitted while exec is still running, and WA_DeleteOnClose frees the dialog as exec
  // ends; onClose is therefore the last chance to read the editors.
  connect(this, &QDialog::finished, this, onClose, Qt::SingleShotConnection);
  return exec();
}

void TModalForm::BindPlacement() {
  // The object name must be set before this call: BindFormPlacement derives the settings section
  // from it.
  FormPlacement = new TFormPlacement(this);
  BindFormPlacement(UserConfig(), FormPlacement, this);
}

void SetUpDialogButton(QAbstractButton* button, const char* name, const QString& caption, const QString& hint) {
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  button->setFixedSize(98, 32);
}

void FitDialogButtonToCaption(QAbstractButton* button) {
  button->setFixedSize(std::max(98, button->sizeHint().width()), 32);
}

QPushButton* CreateDialogButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QPushButton(parent);
  SetUpDialogButton(button, name, caption, hint);
  return button;
}

QWidget* CreateButtonBar(QWidget* form, QAbstractButton* confirm, QAbstractButton* cancel) {
  auto* bar = new QWidget(form);
  bar->setObjectName("PannelloPulsanti");
  bar->setFixedHeight(35);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 1, 4, 1);
  layout->addStretch();
  layout->addWidget(confirm);
  layout->addWidget(cancel);
  return bar;
}

TModalForm* FindActiveModalForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TModalForm*>(w); form && form->IsInUse()) return form;
  return nullptr;
}

void ReportFormCreationError(const std::exception& error, const char* formClass) {
  ReportError("Errore nella creazione della finestra.", error.what(), "Create", 0, formClass, &error, nullptr, "", "",
              "", 1);
}

}  // namespace ravelo
