/*
 * Lets the user pick the strength of a named effect while the view's picture shows the result.
 * Execute and ExecuteForBatch store the job in the members, and Run sets the range for that
 * effect, shows the dialog and returns its answer. Slider moves recompute the effect from the
 * clean source, so previews do not build on each other. Cancelling copies source back; confirming
 * leaves the last preview standing. The bitmaps and the view are held as plain pointers and must
 * stay alive while the dialog is open.
 */
#include "imaging/Amounteffetto.h"

#include <cstring>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "imaging/Dialogparts.h"
#include "imaging/Managereffetti.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Null without a view or when its bitmap is of another type; the callers then skip the preview or
// the copy back.
TRawBMP* ViewBitmap(const TRawIMG* view) { return view ? dynamic_cast<TRawBMP*>(view->Bitmap()) : nullptr; }

}  // namespace

TFormAmountEffetto::TFormAmountEffetto(QWidget* owner)
    : TModalForm(owner),
      lblQuantita_(NamedLabel(this, "LblQuantita", "Quantità")),
      scrollEffetto_(new QScrollBar(Qt::Horizontal, this)),
      editEffetto_(new QSpinBox(this)),
      btnAnnulla_(CreateDialogButton(this, "BtnAnnulla", QStringLiteral("Annulla"),
                                     QStringLiteral("Chiude la finestra, senza effettuare modifiche"))),
      btnConferma_(CreateDialogButton(this, "BtnConferma", QStringLiteral("Conferma"),
                                      QStringLiteral("Applica l'effetto"))) {
  setObjectName("FormAmountEffetto");
  setWindowTitle(QStringLiteral("Effetto"));
  scrollEffetto_->setObjectName("ScrollEffetto");
  editEffetto_->setObjectName("EditEffetto");
  SetRange(0, 100);
  // Slider and spin box set each other. This ends by itself, because Qt emits valueChanged only
  // when the value differs. Only the slider's handler computes the effect, so a change in either
  // control gives one preview.
  connect(scrollEffetto_, &QScrollBar::valueChanged, this, [this](int position) {
    editEffetto_->setValue(position);
    ScrollEffettoChange();
  });
  connect(editEffetto_, &QSpinBox::valueChanged, scrollEffetto_, &QScrollBar::setValue);
  btnConferma_->setDefault(true);
  connect(btnAnnulla_, &QPushButton::clicked, this, &TFormAmountEffetto::reject);
  connect(btnConferma_, &QPushButton::clicked, this, [this] { BtnConfermaClick(); });

  auto* amount = new QHBoxLayout;
  amount->addWidget(scrollEffetto_, 1);
  amount->addWidget(editEffetto_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblQuantita_);
  layout->addLayout(amount);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(262, 107);
  BindPlacement();
}

// The range is appended only when the label does not end with it yet, so showing the dialog again
// does not double it.
void TFormAmountEffetto::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  // The range follows the caption in whatever language it is.
  if (!lblQuantita_->text().endsWith(rangeText_)) lblQuantita_->setText(lblQuantita_->text() + rangeText_);
  TModalForm::showEvent(event);
}

// Moving the lower limit above the current value changes the value too. With a job already stored,
// that draws a preview: a slider at 0 goes to 1 when Twist sets 1 to 10.
void TFormAmountEffetto::SetRange(int minimum, int maximum) {
  scrollEffetto_->setRange(minimum, maximum);
  editEffetto_->setRange(minimum, maximum);
}

int TFormAmountEffetto::Execute(const std::string& name, TRawIMG* view, const TRawBMP* source, TRawBMP* piece, int x,
                                int y, const TRawBMP* pieceSource) {
  name_ = name, view_ = view, source_ = source, batch_ = false;
  piece_ = piece, pieceSource_ = pieceSource, x_ = x, y_ = y;
  return Run();
}

int TFormAmountEffetto::ExecuteForBatch(const std::string& name, TRawIMG* view, const TRawBMP* source, bool batch) {
  name_ = name, view_ = view, source_ = source, batch_ = batch;
  piece_ = nullptr, pieceSource_ = nullptr;
  return Run();
}

int TFormAmountEffetto::Run() {
  const TRawBMP* picture = ViewBitmap(view_);
  const int height = picture ? picture->Height() : 0, width = picture ? picture->Width() : 0;
  int minimum = 0, maximum = 100;
  // HShift is bounded by the picture's height and VShift by its width, so 480 rows give 0 to 479.
  // A batch uses 600 whatever the view shows.
  if (name_ == "HShift") {
    maximum = batch_ ? 600 : height - 1;
  } else if (name_ == "VShift") {
    maximum = batch_ ? 600 : width - 1;
  } else if (name_ == "Twist" || name_ == "FishEye") {
    minimum = 1, maximum = 10;
  } else if (name_ == "Invert" || name_ == "Flip" || name_ == "Flop" || name_ == "Emboss" || name_ == "Grayscale") {
    maximum = 1;
  }
  SetRange(minimum, maximum);
  rangeText_ = QStringLiteral(" (%1 - %2)").arg(minimum).arg(maximum);
  // The batch starts once the dialog is gone (it frees itself as it closes): a modal dialog
  // left open would hold the whole application, its notification-area icon too, while the
  // batch runs.
  const TBatchStart start = batch_ ? OnBatchStart : nullptr;
  // Copied like the callback above, because after ShowModalThen the members may be gone; from
  // there on only locals are used.
  const std::string name = name_;
  int result = QDialog::Rejected, amount = 0;
  ShowModalThen([this, &result, &amount](int answer) {
    result = answer;
    amount = scrollEffetto_->value();
  });
  if (result == QDialog::Accepted && start) start(name, amount);
  return result;
}

void TFormAmountEffetto::ScrollEffettoChange() {
  TRawBMP* picture = ViewBitmap(view_);
  if (!source_ || !picture) return;
  // An exception from the effect ends here as a message, so that it does not leave through Qt's
  // signal delivery.
  try {
    ApplyNamedEffect(*picture, *source_, piece_, x_, y_, pieceSource_, name_, scrollEffetto_->value());
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
  view_->update();
}

void TFormAmountEffetto::reject() {
  TRawBMP* picture = ViewBitmap(view_);
  // The byte counts must match, since memcpy takes its length from source and writes into the
  // picture.
  if (picture && source_ && picture->Size() == source_->Size()) {
    std::memcpy(picture->Bits(), source_->Bits(), source_->Size());
    view_->update();
  }
  done(QDialog::Rejected);
}

// Nothing is computed here: the preview of the last slider position is already in the picture, and
// Run's callback reads the amount.
void TFormAmountEffetto::BtnConfermaClick() { done(QDialog::Accepted); }

TFormAmountEffetto* CreateFormAmountEffetto() { return CreateForm<TFormAmountEffetto>(); }

}  // namespace ravelo
