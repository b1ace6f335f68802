/*
 * Asks for a new width and height in a modal dialog whose two fields can be tied to the
 * proportions of the starting size. AskSize stores the ratio, fills the fields and waits;
 * meanwhile an edit in one field recalculates the other through FollowWidth or FollowHeight, with
 * following_ stopping the echo. The buttons end the dialog with a number, and AskSize takes the
 * fields' values for only one of them.
 */
#include "ui/Dimensioni.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Settings.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {
namespace {

TPNGButton* PictureButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new TPNGButton(parent);
  SetUpDialogButton(button, name, caption, hint);
  return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

TFormDimensioni::TFormDimensioni(QWidget* owner)
    : TModalForm(owner),
      editLarghezza_(new TRxSpinEdit(this)),
      editAltezza_(new TRxSpinEdit(this)),
      editMantieniProporzioni_(new QCheckBox(QStringLiteral("Mantieni proporzioni"), this)) {
  setObjectName("FormDimensioni");
  setWindowTitle(QStringLiteral("Ridimensiona"));
  editLarghezza_->setObjectName("EditS_Larghezza");
  editAltezza_->setObjectName("EditS_Altezza");
  editLarghezza_->setFixedWidth(90);
  editAltezza_->setFixedWidth(90);
  editMantieniProporzioni_->setObjectName("EditB_MantieniProporzioni");
  btnAnnulla_ = PictureButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                              QStringLiteral("Chiude la finestra, senza effettuare modifiche"));
  btnConferma_ = PictureButton(this, "BtnConferma", QStringLiteral("Conferma"), QStringLiteral("Applica l'effetto"));
  btnConferma_->setDefault(true);
  // AskSize accepts the fields only for result 1, so this number and the test there must change
  // together. The 2 of the other button leaves its answer at (0, 0).
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { done(1); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(2); });
  connect(editLarghezza_, &TRxSpinEdit::valueChanged, this, &TFormDimensioni::FollowWidth);
  connect(editAltezza_, &TRxSpinEdit::valueChanged, this, &TFormDimensioni::FollowHeight);

  auto* grid = new QGridLayout;
  grid->addWidget(Label(this, "LblLarghezza", QStringLiteral("Larghezza")), 0, 0);
  grid->addWidget(editLarghezza_, 0, 1);
  grid->addWidget(Label(this, "LblAltezza", QStringLiteral("Altezza")), 1, 0);
  grid->addWidget(editAltezza_, 1, 1);
  grid->addWidget(editMantieniProporzioni_, 2, 0, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(235, 167);
}

void TFormDimensioni::showEvent(QShowEvent* event) {
  SetButtonGlyph(btnConferma_, "BtnConferma", 2);
  SetButtonGlyph(btnAnnulla_, "BtnAnnulla", 2);
  // Done at each showing, so the language set at that moment counts; with no language set the
  // Italian texts of the constructor stay.
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  TModalForm::showEvent(event);
}

void TFormDimensioni::FollowWidth(int width) {
  if (following_ || !editMantieniProporzioni_->isChecked() || proportion_ <= 0) return;
  // Setting the other field can signal back into FollowHeight, and rounding would then alter what
  // the user types. From 1000 x 333, typing 100 gives height 33, and 33 taken back would make the
  // width 99.
  following_ = true;
  editAltezza_->setValue(static_cast<int>(std::lround(width / proportion_)));
  following_ = false;
}

void TFormDimensioni::FollowHeight(int height) {
  if (following_ || !editMantieniProporzioni_->isChecked() || proportion_ <= 0) return;
  following_ = true;
  // The ratio is width over height, so this way it multiplies: from 800 x 600, height 300 gives
  // 300 * 1.333 = 400.
  editLarghezza_->setValue(static_cast<int>(std::lround(height * proportion_)));
  following_ = false;
}

QPoint TFormDimensioni::AskSize(int width, int height) {
  // Set before the fields are filled, because filling them can already run the follow methods,
  // which must not use the ratio of an earlier call. A 0 here switches them off and spares a
  // division by zero.
  proportion_ = width != 0 && height != 0 ? static_cast<double>(width) / height : 0;
  editMantieniProporzioni_->setEnabled(proportion_ > 0);
  editLarghezza_->setValue(width);
  editAltezza_->setValue(height);
  QPoint size(0, 0);
  ShowModalThen([&](int result) {
    if (result == 1) size = QPoint(editLarghezza_->value(), editAltezza_->value());
  });
  return size;
}

TFormDimensioni* CreateResizeDialog() { return CreateForm<TFormDimensioni>(); }

}  // namespace ravelo
