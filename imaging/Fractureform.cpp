/*
 * Builds the settings dialog for torn edges and drop shadow and turns its controls into a
 * TFracture. The constructor creates the controls with their limits and starting values and lays
 * them out. Execute shows the dialog; the two buttons end it through done(), and only an accepted
 * answer makes ReadControls collect the values.
 */
#include "imaging/Fractureform.h"

#include <climits>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ButtonEdit.h"
#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Dialogparts.h"
#include "ui/Support/Supportform.h"

namespace ravelo {

// The starting values belong to the dialog and are not taken from TFracture: the margin starts at
// 20 here but at 10 there. Changing one does not change the other.
TFormFracture::TFormFracture(QWidget* owner)
    : TModalForm(owner),
      editStep_(NamedSpin(this, "EditS_Step", 1, INT_MAX, 15)),
      editPadding_(NamedSpin(this, "EditS_Padding", 0, INT_MAX, 20)),
      editDrawBorder_(NamedCheck(this, "EditB_DrawBorder", "Disegna bordo", true)),
      editBorderColor_(new TColorEdit(this)),
      editShadow_(NamedCheck(this, "EditB_Shadow", "Aggiungi ombra", true)),
      editShadowX_(NamedSpin(this, "EditS_ShadowX", 0, 100, 5)),
      editShadowY_(NamedSpin(this, "EditS_ShadowY", 0, 100, 5)),
      editShadowBlur_(NamedSpin(this, "EditS_ShadowBlur", 0, 5, 2)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Applica la rotazione")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra, senza effettuare modifiche.")) {
  setObjectName("FormFracture");
  setWindowTitle(QStringLiteral("Impostazioni bordi"));
  editBorderColor_->setObjectName("EditI_BorderColor");
  // Black, in the 0x00BBGGRR form that TFracture::BorderColor uses.
  editBorderColor_->SetColor(0);
  btnConferma_->setDefault(true);
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });

  auto* grid = new QGridLayout;
  grid->addWidget(NamedLabel(this, "LblStep", "Passo"), 0, 0);
  grid->addWidget(editStep_, 0, 1);
  grid->addWidget(NamedLabel(this, "LblPadding", "Bordo"), 1, 0);
  grid->addWidget(editPadding_, 1, 1);
  grid->addWidget(editDrawBorder_, 2, 0, 1, 2);
  grid->addWidget(NamedLabel(this, "LblBorderColor", "Colore bordo"), 3, 0);
  grid->addWidget(editBorderColor_, 3, 1);
  auto* shadow = new QGroupBox(QStringLiteral("Ombreggiatura"), this);
  shadow->setObjectName("GrpOmbra");
  auto* shadowGrid = new QGridLayout(shadow);
  // The shadow controls were created as children of the dialog; adding them to the group box's
  // layout makes Qt move them under the group box.
  shadowGrid->addWidget(editShadow_, 0, 0, 1, 2);
  shadowGrid->addWidget(NamedLabel(this, "LblShadowX", "Offset X"), 1, 0);
  shadowGrid->addWidget(editShadowX_, 1, 1);
  shadowGrid->addWidget(NamedLabel(this, "LblShadowY", "Offset Y"), 2, 0);
  shadowGrid->addWidget(editShadowY_, 2, 1);
  shadowGrid->addWidget(NamedLabel(this, "LblShadowBlur", "Offuscamento"), 3, 0);
  shadowGrid->addWidget(editShadowBlur_, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(shadow);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  BindPlacement();
}

void TFormFracture::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  TModalForm::showEvent(event);
}

TFracture TFormFracture::ReadControls() const {
  TFracture f;
  // Every present field is overwritten below, so this matters for a field added to TFracture
  // without a control: it keeps its default.
  InitFracture(f);
  f.Step = editStep_->value();
  f.Padding = editPadding_->value();
  f.ShadowBlur = editShadowBlur_->value();
  // An unticked border is passed on as the "no colour" value, as 0 would mean a black border.
  f.BorderColor = editDrawBorder_->isChecked() ? editBorderColor_->Color() : kNoBorderColor;
  f.Shadow = editShadow_->isChecked() ? 1 : 0;
  f.ShadowX = editShadowX_->value();
  f.ShadowY = editShadowY_->value();
  return f;
}

std::unique_ptr<TFracture> TFormFracture::Execute() {
  std::unique_ptr<TFracture> result;
  // The callback writes to a local by reference, so it has to run before ShowModalThen returns.
  // Any answer other than Accepted leaves the result null.
  ShowModalThen([&](int answer) {
    if (answer == QDialog::Accepted) result = std::make_unique<TFracture>(ReadControls());
  });
  return result;
}

TFormFracture* CreateFormFracture() { return CreateForm<TFormFracture>(); }

}  // namespace ravelo
