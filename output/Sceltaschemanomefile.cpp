/*
 * Asks in a modal dialog for a file name scheme with the fields [Index], [Date] and [Time], and
 * returns the text the user confirmed. AskNameScheme creates the dialog and Ask runs it, while the
 * field buttons insert their token in the edit box. Confirming goes through CheckNameScheme; a
 * scheme that passes is kept in scheme_, where Ask picks it up. An empty result means that nothing
 * was confirmed.
 */
#include "output/Sceltaschemanomefile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/PngButton.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Dialogparts.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

QToolButton* FieldButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(QString::fromUtf8(caption));
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// Returns the message for the first problem found, or an empty string when there is none.
std::string NameSchemeError(const std::string& scheme) {
  if (Trim(scheme).empty())
    return Translate("Messages.ErroreMancaSchemaNome", "E' necessario specificare uno schema nome valido");
  // The position counts from 1, with 0 for none: a result of 3 means scheme[2].
  if (const int at = FindInvalidFileNameChar(scheme))
    return Translate("Messages.ErroreCarattereVietato", "Carattere non valido:") + " " + scheme[at - 1];
  return {};
}

TFormSceltaSchemaNomeFile::TFormSceltaSchemaNomeFile(QWidget* owner)
    : TModalForm(owner),
      editSchemaNome_(new QComboBox(this)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Conferma lo schema scelto")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra, senza esportare.")) {
  setObjectName("FormSceltaSchemaNomeFile");
  setWindowTitle(QStringLiteral("Scelta Schema Nomi"));
  editSchemaNome_->setObjectName("EditSchemaNome");
  editSchemaNome_->setEditable(true);
  editSchemaNome_->addItems({QStringLiteral("Capture [Index]"), QStringLiteral("Capture [Index] ([Time])"),
                             QStringLiteral("Capture [Index] ([Date] [Time])"),
                             QStringLiteral("Capture.[Date].[Time].[Index]")});
  // Adding items to an empty combo box selects the first one; these two lines undo that.
  editSchemaNome_->setCurrentIndex(-1);
  editSchemaNome_->setEditText(QString());

  auto* fields = new QHBoxLayout;
  // The captions are also data: BtnFieldClick inserts what follows the " - ", so each must keep
  // that form.
  for (auto [name, caption] : {std::pair{"BtnData", "Data - [Date]"}, {"BtnOra", "Ora - [Time]"},
                               {"BtnIndice", "Indice - [Index]"}}) {
    QToolButton* button = FieldButton(this, name, caption);
    connect(button, &QToolButton::clicked, this, [this, button] { BtnFieldClick(button); });
    fields->addWidget(button);
  }
  fields->addStretch();
  btnConferma_->setDefault(true);
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { BtnConfermaClick(); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NamedLabel(this, "LblSchemaNome", "Schema nome"));
  layout->addWidget(editSchemaNome_);
  layout->addLayout(fields);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(420, 170);
  BindPlacement();
}

void TFormSceltaSchemaNomeFile::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  TModalForm::showEvent(event);
}

std::string TFormSceltaSchemaNomeFile::Ask() {
  // The callback writes to this local by reference, so it must run before ShowModalThen returns.
  std::string confirmed;
  ShowModalThen([this, &confirmed](int result) {
    if (result == QDialog::Accepted) confirmed = scheme_;
  });
  return confirmed;
}

void TFormSceltaSchemaNomeFile::BtnFieldClick(QAbstractButton* button) {
  const QString caption = button->text();
  // In "Data - [Date]" the separator is at 4, so the text from 7 on, [Date], goes in at the
  // cursor.
  const int dash = caption.indexOf(QStringLiteral(" - "));
  editSchemaNome_->lineEdit()->insert(dash < 0 ? QString() : caption.mid(dash + 3));
  editSchemaNome_->setFocus();
}

bool TFormSceltaSchemaNomeFile::CheckNameScheme() {
  const std::string scheme = editSchemaNome_->currentText().toStdString();
  const std::string error = NameSchemeError(scheme);
  if (error.empty()) return true;
  // NameSchemeError returns only a text, so the blank case is tested again to choose the title.
  const bool missing = Trim(scheme).empty();
  ShowErrorMessage(error, missing ? Translate("Messages.TtlErrore", "Errore")
                                  : Translate("Messages.TtlErroreCarattereVietato", "Carattere non ammesso"));
  return false;
}

void TFormSceltaSchemaNomeFile::BtnConfermaClick() {
  if (!CheckNameScheme()) return;
  // Stored before done, because the callback in Ask reads scheme_ after the dialog is accepted.
  // The text stays as typed, with its outer spaces.
  scheme_ = editSchemaNome_->currentText().toStdString();
  done(QDialog::Accepted);
}

TFormSceltaSchemaNomeFile* CreateSchemeDialog() { return CreateForm<TFormSceltaSchemaNomeFile>(); }

std::string AskNameScheme() {
  TFormSceltaSchemaNomeFile* dialog = CreateSchemeDialog();
  // Without a dialog the result is the same as for a cancelled one.
  return dialog ? dialog->Ask() : std::string();
}

}  // namespace ravelo
