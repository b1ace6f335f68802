/*
 * Modal dialog that collects the settings of a slide-show video: target file, frame size, interval
 * and fitting mode. The starter sets the Default fields first and then calls Execute, which shows
 * the form; showEvent copies those defaults into the controls. Confirming checks the file name,
 * gathers the controls into options_ and closes the form, and Execute hands that copy to its
 * caller. Cancelling yields an empty optional.
 */
#include "output/Avisaver.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QGridLayout>
#include <QVBoxLayout>

#include "controls/ButtonEdit.h"
#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Dialogparts.h"
#include "output/AviWriter.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

bool IsAviFileName(const std::string& name) { return SameText(ExtractFileExt(name), ".avi"); }

TFormAviSaver::TFormAviSaver(QWidget* owner)
    : TModalForm(owner),
      editFileName_(new TFileNameEdit(this)),
      editFrameRate_(NamedSpin(this, "EditFrameRate", 1, 128000, 1000)),
      editLarghezza_(NamedSpin(this, "EditLarghezza", 1, kAviMaxFrameSide, 320)),
      editAltezza_(NamedSpin(this, "EditAltezza", 1, kAviMaxFrameSide, 240)),
      editAdattamento_(new QComboBox(this)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Inizia la creazione del file")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra, senza effettuare modifiche.")) {
  setObjectName("FormAviSaver");
  setWindowTitle(QStringLiteral("Salva file video"));
  editFileName_->setObjectName("EditFileName");
  editFileName_->ForSaving = true;
  editAdattamento_->setObjectName("EditI_Adattamento");
  // The position of an entry is the value stored in ResizeMode, so the order is fixed: "Bilineare"
  // is index 2, which the frame code reads as smooth resizing. Inserting or sorting entries would
  // change what a choice does.
  editAdattamento_->addItems({QStringLiteral("Nessuno"), QStringLiteral("Normale"), QStringLiteral("Bilineare")});
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { BtnConfermaClick(); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });

  auto* grid = new QGridLayout;
  grid->addWidget(NamedLabel(this, "LblFileName", "Percorso file"), 0, 0);
  grid->addWidget(editFileName_, 0, 1, 1, 3);
  grid->addWidget(NamedLabel(this, "LblFrameRate", "Intervallo (msec)"), 1, 0);
  grid->addWidget(editFrameRate_, 1, 1);
  grid->addWidget(NamedLabel(this, "LblAdattamento", "Adattamento"), 1, 2);
  grid->addWidget(editAdattamento_, 1, 3);
  grid->addWidget(NamedLabel(this, "LblLarghezza", "Larghezza"), 2, 0);
  grid->addWidget(editLarghezza_, 2, 1);
  grid->addWidget(NamedLabel(this, "LblAltezza", "Altezza"), 2, 2);
  grid->addWidget(editAltezza_, 2, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(344, 218);
}

void TFormAviSaver::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  // These values are set again at every show event, so a number put into the spin boxes beforehand
  // is lost and only the Default fields count. The file name is left as it is.
  editLarghezza_->setValue(DefaultWidth);
  editAltezza_->setValue(DefaultHeight);
  editFrameRate_->setValue(DefaultFrameTime);
  editAdattamento_->setCurrentIndex(0);
  TModalForm::showEvent(event);
}

std::optional<TAviSaverOptions> TFormAviSaver::Execute() {
  std::optional<TAviSaverOptions> chosen;
  // The form is gone once ShowModalThen returns, so the callback copies options_ into a local
  // while the form still exists. After this call no member may be touched.
  ShowModalThen([&](int result) {
    if (result == QDialog::Accepted) chosen = options_;
  });
  return chosen;
}

bool TFormAviSaver::CheckAviFileName() {
  if (IsAviFileName(editFileName_->FileName().toStdString())) return true;
  ShowErrorMessage(Translate("Messages.EstensioneAvi", "Il nome del file deve terminare con estensione '.avi'"),
                   Translate("Messages.TtlErrore", "Errore"));
  return false;
}

void TFormAviSaver::BtnConfermaClick() {
  // A refused name leaves the form open and options_ unchanged, so the user can correct it and
  // confirm again.
  if (!CheckAviFileName()) return;
  options_.FileName = editFileName_->FileName().toStdString();
  options_.Width = editLarghezza_->value();
  options_.Height = editAltezza_->value();
  options_.FrameTime = editFrameRate_->value();
  options_.ResizeMode = editAdattamento_->currentIndex();
  done(QDialog::Accepted);
}

TFormAviSaver* CreateAviSaverForm() { return CreateForm<TFormAviSaver>(QApplication::activeWindow()); }

}  // namespace ravelo
