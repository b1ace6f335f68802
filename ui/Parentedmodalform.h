#pragma once

#include <QDialog>
#include <exception>
#include <functional>
#include <utility>

class QAbstractButton;
class QPushButton;

namespace ravelo {

class TFormPlacement;

// Reports the minimising, restoring and reactivation of the application to one dialog.
class TMinModal : public QObject {
  Q_OBJECT

 public:
  explicit TMinModal(QWidget* form);

 signals:
  void Restore();
  void Minimize();
  void ActivateApp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* form_;
};

// The base of the program's dialogs. A dialog frees itself when it closes, comes back to
// its normal state when the application is restored, and is brought to the front again
// (twice, 75 ms apart) when the application is reactivated while it is the dialog in use.
class TModalForm : public QDialog {
  Q_OBJECT

 public:
  explicit TModalForm(QWidget* owner = nullptr);
  ~TModalForm() override;

  TMinModal* MinModal() const { return minModal_; }
  // Visible and not blocked by another modal dialog.
  bool IsInUse() const;

  void MinModalRestore();
  void MinModalMinimize() {}
  // True when it scheduled bringing the dialog to the front.
  bool MinModalActivateApp();

 protected:
  // Shows the dialog modally and returns its result. onClose runs with the result while the
  // dialog still exists; the dialog is gone when this returns, so callers keep what they need
  // in onClose.
  int ShowModalThen(const std::function<void(int result)>& onClose);
  // Creates FormPlacement and binds it to the user configuration.
  void BindPlacement();

  TFormPlacement* FormPlacement = nullptr;

 private:
  void BringToFront();

  TMinModal* minModal_;
};

// Makes button a bold 98 x 32 dialog button.
void SetUpDialogButton(QAbstractButton* button, const char* name, const QString& caption, const QString& hint);
// A dialog button other than confirm and cancel: as high as those, as wide as its caption and
// picture need, never narrower than they are. Call it again once the caption is translated.
void FitDialogButtonToCaption(QAbstractButton* button);
QPushButton* CreateDialogButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);
// The dialogs' button bar: a panel 35 pixels high with confirm and cancel at its right.
QWidget* CreateButtonBar(QWidget* form, QAbstractButton* confirm, QAbstractButton* cancel);

// The first dialog of the program that is visible and in use; null when none is.
TModalForm* FindActiveModalForm();

// ReportError at level 1 with "Errore nella creazione della finestra.".
void ReportFormCreationError(const std::exception& error, const char* formClass);

// Creates a form; a creation error is reported and gives null.
template <typename Form, typename... Args>
Form* CreateForm(Args&&... args) {
  try {
    return new Form(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    ReportFormCreationError(e, Form::staticMetaObject.className());
    return nullptr;
  }
}

}  // namespace ravelo
