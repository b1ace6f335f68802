/*
 * Asks for the codec and quality of a video in a modal dialog. ChooseAviCompression makes the form
 * and calls Execute, which loads the caller's record into the controls, shows the form and writes
 * the choice back only on acceptance. The position in the codec list doubles as the TAviCodec
 * value, so list and enumeration must keep the same order.
 */
#include "output/AviCompression.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFormLayout>
#include <QVBoxLayout>

#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "imaging/Dialogparts.h"

namespace ravelo {

TFormAviCompression::TFormAviCompression(QWidget* owner)
    : TModalForm(owner),
      editCodec_(new QComboBox(this)),
      editQualita_(NamedSpin(this, "EditQualita", 1, 100, 75)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Usa la compressione scelta")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Non crea il video")) {
  setObjectName("FormAviCompression");
  setWindowTitle(QStringLiteral("Compressione video"));
  editCodec_->setObjectName("EditCodec");
  // In the order of TAviCodec.
  editCodec_->addItems({QStringLiteral("Nessuna compressione"), QStringLiteral("Motion JPEG")});
  // Connected after the items are added, so that the index change caused by the first item does
  // not reach CodecChanged.
  connect(editCodec_, &QComboBox::currentIndexChanged, this, [this] { CodecChanged(); });
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });

  auto* fields = new QFormLayout;
  fields->addRow(NamedLabel(this, "LblCodec", "Compressore"), editCodec_);
  fields->addRow(NamedLabel(this, "LblQualita", "Qualità"), editQualita_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(300, 130);
}

void TFormAviCompression::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  TModalForm::showEvent(event);
}

// The quality applies to Motion JPEG alone, so the field is locked for the other choice.
void TFormAviCompression::CodecChanged() {
  editQualita_->setEnabled(editCodec_->currentIndex() == static_cast<int>(TAviCodec::MotionJpeg));
}

bool TFormAviCompression::Execute(TAviCompression& compression) {
  editCodec_->setCurrentIndex(static_cast<int>(compression.Codec));
  editQualita_->setValue(compression.Quality);
  // Called by hand because the combo box signals only a real change: when it already stands on the
  // wanted codec, the quality field would keep its old state.
  CodecChanged();
  return ShowModalThen([&](int result) {
           if (result != QDialog::Accepted) return;
           compression.Codec = static_cast<TAviCodec>(editCodec_->currentIndex());
           compression.Quality = editQualita_->value();
         }) == QDialog::Accepted;
}

bool ChooseAviCompression(TAviCompression& compression) {
  auto* form = CreateForm<TFormAviCompression>(QApplication::activeWindow());
  return form && form->Execute(compression);
}

}  // namespace ravelo
