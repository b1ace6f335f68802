/*
 * Asks one question in a small fixed-size dialog and hands the answer back as a plain value. The
 * Ask methods follow one path: SetQuestion sets the texts and shows the matching editor, the
 * editor is prepared, and ShowModalThen runs the dialog and copies the answer into a local
 * variable while the editor still exists. The object is freed by then, so an instance answers one
 * question, and SetButtonCaptions has to come before it.
 */
#include "ui/StandardPrompt.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/SpinEdit.h"
#include "foundation/Settings.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {

TFormStandardPrompt::TFormStandardPrompt(QWidget* owner) : TModalForm(owner) {
  setObjectName("FormStandardPrompt");
  auto* work = new QFrame(this);
  work->setObjectName("PannelloLavoro");
  work->setFrameStyle(QFrame::Panel | QFrame::Raised);
  work->setFixedHeight(83);
  lblCampo_ = new QLabel(work);
  lblCampo_->setObjectName("LblCampo");
  lblCampo_->move(10, 14);
  editCampo_ = new QLineEdit(work);
  editCampo_->setObjectName("EditCampo");
  // The editors lie over one another at the same place in the panel; SetQuestion leaves just one
  // of them visible.
  editCampo_->setGeometry(88, 11, 222, 21);
  editCombo_ = new QComboBox(work);
  editCombo_->setObjectName("EditCombo");
  editCombo_->setGeometry(89, 11, 222, 21);
  editCombo_->hide();
  editIntero_ = new TRxSpinEdit(work);
  editIntero_->setObjectName("EditIntero");
  editIntero_->setGeometry(88, 11, 121, 21);
  editIntero_->hide();

  btnConferma_ = CreateDialogButton(this, "BtnConferma", QStringLiteral("Conferma"),
                                    QStringLiteral("Visualizza il riepilogo in base ai parametri selezionati"));
  btnAnnulla_ = CreateDialogButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                                   QStringLiteral("Chiude la finestra senza ulteriori elaborazioni"));
  btnConferma_->setDefault(true);
  // The 2 tells SetButtonGlyph that a bitmap holds two pictures side by side: the left half for
  // the enabled button, the right half for the disabled one.
  SetButtonGlyph(btnConferma_, "BtnConferma", 2);
  SetButtonGlyph(btnAnnulla_, "BtnAnnulla", 2);
  // Confirming gives 1 and Annulla 2, while Escape and the close box go through QDialog::reject
  // and give 0. The Ask methods therefore test for 1 and treat any other result as a cancel.
  connect(btnConferma_, &QPushButton::clicked, this, [this] { done(1); });
  connect(btnAnnulla_, &QPushButton::clicked, this, [this] { done(2); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(work);
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  setFixedSize(325, 83 + 35);
}

void TFormStandardPrompt::showEvent(QShowEvent* event) {
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  TModalForm::showEvent(event);
}

void TFormStandardPrompt::SetButtonCaptions(const std::string& confirm, const std::string& cancel) {
  btnConferma_->setText(QString::fromStdString(confirm));
  btnAnnulla_->setText(QString::fromStdString(cancel));
}

void TFormStandardPrompt::SetQuestion(const std::string& caption, const std::string& label, QWidget* editor) {
  setWindowTitle(QString::fromStdString(caption));
  lblCampo_->setText(QString::fromStdString(label));
  // The label is in no layout, so it has to be resized by hand to the new text.
  lblCampo_->adjustSize();
  for (QWidget* w : {static_cast<QWidget*>(editCampo_), static_cast<QWidget*>(editCombo_),
                     static_cast<QWidget*>(editIntero_)})
    w->setVisible(w == editor);
  // The window is not shown yet: Qt remembers the focus widget and gives it the keyboard when the
  // dialog becomes active.
  editor->setFocus();
}

std::string TFormStandardPrompt::AskText(const std::string& caption, const std::string& label) {
  return AskTextEx(caption, label, 0, '\0');
}

std::string TFormStandardPrompt::AskTextEx(const std::string& caption, const std::string& label, int maxLength,
                                           char passwordChar) {
  SetQuestion(caption, label, editCampo_);
  editCampo_->setEchoMode(passwordChar ? QLineEdit::Password : QLineEdit::Normal);
  // The style sheet property takes the character's code as a number, so '*' is passed as 42; the
  // cast keeps codes above 127 from turning negative.
  if (passwordChar)
    editCampo_->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(static_cast<unsigned char>(passwordChar)));
  // With 0 the line edit keeps its own default limit.
  if (maxLength > 0) editCampo_->setMaxLength(maxLength);
  std::string text;
  // Capturing text by reference works because the callback runs before ShowModalThen returns; the
  // line after it must not touch any member.
  ShowModalThen([&](int result) {
    if (result == 1) text = editCampo_->text().toStdString();
  });
  return text;
}

int TFormStandardPrompt::AskInteger(const std::string& caption, const std::string& label, int value, int cancelValue) {
  SetQuestion(caption, label, editIntero_);
  editIntero_->setValue(value);
  // Starts as the cancel answer, so every way of closing other than confirming returns
  // cancelValue.
  int answer = cancelValue;
  ShowModalThen([&](int result) {
    if (result == 1) answer = editIntero_->value();
  });
  return answer;
}

TFormStandardPrompt* CreateStandardPrompt() { return CreateForm<TFormStandardPrompt>(); }

}  // namespace ravelo
