/*
 * Previews a free rotation in the view's picture while the dialog is open. Slider moves go through
 * Render, which starts from backup and not from the previous preview, so rounding losses do not
 * add up. Confirming copies the picture into backup and cancelling copies backup into the picture.
 * Execute only borrows both objects, so they must stay alive until it returns.
 */
#include "imaging/Amountrotazione.h"

#include <cstring>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "imaging/Dialogparts.h"
#include "imaging/Effectfilters.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"

namespace ravelo {
namespace {

// A slider from 0 to 360; Execute later widens the one for the angle.
QScrollBar* Slider(QWidget* parent, const char* name) {
  auto* slider = new QScrollBar(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(0, 360);
  return slider;
}

// Null without a view or with a bitmap of another type, in which case nothing is drawn or copied.
TRawBMP* ViewBitmap(const TRawIMG* view) { return view ? dynamic_cast<TRawBMP*>(view->Bitmap()) : nullptr; }

// The pixels of source over target, when both have the same size.
void CopyPixels(const TRawBMP& source, TRawBMP& target) {
  // The comparison keeps memcpy inside the target. An empty bitmap is skipped, as memcpy needs
  // valid pointers even for zero bytes.
  if (source.Width() == target.Width() && source.Height() == target.Height() && source.Size())
    std::memcpy(target.Bits(), source.Bits(), source.Size());
}

}  // namespace

TFormAmountRotazione::TFormAmountRotazione(QWidget* owner)
    : TModalForm(owner),
      scrollAngolo_(Slider(this, "ScrollAngolo")),
      scrollTraslaX_(Slider(this, "ScrollTraslaX")),
      scrollTraslaY_(Slider(this, "ScrollTraslaY")),
      checkSmooth_(NamedCheck(this, "CheckSmooth", "Ammorbidisci", false)),
      btnConferma_(CreateDialogButton(this, "BtnConferma", QStringLiteral("Conferma"),
                                      QStringLiteral("Applica la rotazione"))),
      btnAnnulla_(CreateDialogButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                                     QStringLiteral("Chiude la finestra, senza effettuare modifiche."))) {
  setObjectName("FormAmountRotazione");
  setWindowTitle(QStringLiteral("Rotazione"));
  for (QScrollBar* slider : {scrollAngolo_, scrollTraslaX_, scrollTraslaY_})
    connect(slider, &QScrollBar::valueChanged, this, [this] { Render(); });
  btnConferma_->setDefault(true);
  connect(btnConferma_, &QPushButton::clicked, this, [this] { BtnConfermaClick(); });
  connect(btnAnnulla_, &QPushButton::clicked, this, &TFormAmountRotazione::reject);

  auto* grid = new QGridLayout;
  grid->addWidget(NamedLabel(this, "LblAngolo", "Angolo"), 0, 0);
  grid->addWidget(scrollAngolo_, 0, 1);
  grid->addWidget(NamedLabel(this, "LblTraslaX", "Trasla X"), 1, 0);
  grid->addWidget(scrollTraslaX_, 1, 1);
  grid->addWidget(NamedLabel(this, "LblTraslaY", "Trasla Y"), 2, 0);
  grid->addWidget(scrollTraslaY_, 2, 1);
  grid->addWidget(checkSmooth_, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(337, 186);
  BindPlacement();
}

void TFormAmountRotazione::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  TModalForm::showEvent(event);
}

int TFormAmountRotazione::Execute(TRawIMG* view, TRawBMP* backup) {
  view_ = view;
  backup_ = backup;
  // The angle slider counts tenths of a degree, so a full turn is 3600; the two translation
  // sliders keep 0 to 360.
  scrollAngolo_->setRange(0, 3600);
  int result = QDialog::Rejected;
  // The answer goes into a local variable, so no member is read after the dialog has closed.
  ShowModalThen([&result](int answer) { result = answer; });
  return result;
}

void TFormAmountRotazione::Render() {
  TRawBMP* picture = ViewBitmap(view_);
  if (!picture || !backup_) return;
  // Integer division drops the tenths: 9 gives 0 and shows the clean copy, 457 gives 45 degrees.
  const int angle = scrollAngolo_->value() / 10;
  if (angle <= 0) {
    // No rotation: the preview is the clean copy.
    CopyPixels(*backup_, *picture);
  } else if (checkSmooth_->isChecked()) {
    SmoothRotateFilter(*backup_, *picture, scrollTraslaX_->value(), scrollTraslaY_->value(), angle);
  } else {
    RotateFilter(*backup_, *picture, scrollTraslaX_->value(), scrollTraslaY_->value(), angle);
  }
  view_->update();
}

void TFormAmountRotazione::BtnConfermaClick() {
  // When the sizes differ CopyPixels does nothing, and backup keeps its old pixels although the
  // dialog is accepted.
  if (TRawBMP* picture = ViewBitmap(view_); picture && backup_) CopyPixels(*picture, *backup_);
  done(QDialog::Accepted);
}

void TFormAmountRotazione::reject() {
  // Before Execute has set view and backup there is nothing to restore, and the dialog just
  // closes.
  if (TRawBMP* picture = ViewBitmap(view_); picture && backup_) {
    CopyPixels(*backup_, *picture);
    view_->update();
  }
  done(QDialog::Rejected);
}

TFormAmountRotazione* CreateFormAmountRotazione() { return CreateForm<TFormAmountRotazione>(); }

}  // namespace ravelo
