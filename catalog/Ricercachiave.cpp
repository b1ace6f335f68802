/*
 * Shows a small dialog that looks for the next image matching the typed keys. The constructor
 * builds the controls with Italian texts and fixed object names, showEvent translates them and
 * sets the button pictures, and FitToTexts sizes the dialog after both stages. A click on the
 * default button passes the text and the two check boxes to FindNextKeyMatch and gives a found
 * number to the showImage callback. The dialog stays open after a match, so the next click
 * searches again.
 */
#include "catalog/Ricercachiave.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "catalog/Keysearch.h"
#include "controls/HintBox.h"
#include "foundation/Settings.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {

TFormRicercaChiave::TFormRicercaChiave(TzorCustomMemTable& extra, ShowImage showImage, QWidget* owner)
    : QDialog(owner),
      extra_(extra),
      showImage_(std::move(showImage)),
      hintBox_(new THintBox(this)),
      editChiavi_(new QLineEdit(this)),
      chkTutteLeChiavi_(new QCheckBox(QStringLiteral("Solo se contengono tutte le chiavi"), this)),
      chkCaseSensitive_(new QCheckBox(QStringLiteral("Distingui maiuscole e minuscole"), this)),
      btnProssimo_(new QPushButton(QStringLiteral("Prossimo"), this)),
      btnAnnulla_(new QPushButton(QStringLiteral("Annulla"), this)) {
  setObjectName("FormRicercaChiave");
  setWindowTitle(QStringLiteral("Ricerca chiavi"));
  // The dialog deletes itself once closed, by Annulla too, so it must be created with new and no
  // pointer to it may be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  hintBox_->setObjectName("HintBox");
  hintBox_->SetLines({QStringLiteral("Indicare di seguito le chiavi di ricerca, separate da ',' e premere "
                                     "<b>Prossimo</b> per trovare la prossima corrispondenza."),
                      QStringLiteral("E' possibile imporre che il risultato contenga alcune delle chiavi o tutte.")});
  auto* label = new QLabel(QStringLiteral("Cerca chiavi"), this);
  label->setObjectName("LblCercaChiavi");
  editChiavi_->setObjectName("EditS_Chiavi");
  chkTutteLeChiavi_->setObjectName("ChkTutteLeChiavi");
  chkCaseSensitive_->setObjectName("ChkCaseSensitive");
  btnProssimo_->setObjectName("BtnProssimo");
  // As the default button it also answers Enter pressed in the key field.
  btnProssimo_->setDefault(true);
  btnProssimo_->setAutoDefault(true);
  btnAnnulla_->setObjectName("BtnAnnulla");
  connect(btnProssimo_, &QPushButton::clicked, this, [this] { BtnProssimoClick(); });
  connect(btnAnnulla_, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnProssimo_);
  buttons->addWidget(btnAnnulla_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hintBox_);
  layout->addWidget(label);
  layout->addWidget(editChiavi_);
  layout->addWidget(chkTutteLeChiavi_);
  layout->addWidget(chkCaseSensitive_);
  layout->addStretch();
  layout->addLayout(buttons);
  FitToTexts();
  // Needs the size set by FitToTexts just before, as rect() gives the offset: at 282 by 218 on a
  // 1920 by 1040 area starting at 0,0 the corner goes to 819,411.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TFormRicercaChiave::showEvent(QShowEvent* event) {
  // With no language set, the Italian texts of the constructor stay.
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  SetButtonGlyph(btnProssimo_, "BtnCercaTesto", 2);
  SetButtonGlyph(btnAnnulla_, "BtnAnnulla", 2);
  // Measured again only after the translation and the pictures, since both can change the height
  // needed.
  FitToTexts();
  QDialog::showEvent(event);
}

void TFormRicercaChiave::FitToTexts() {
  // The hint wraps at the dialog's width, so the dialog grows with its (translated) lines.
  constexpr int kWidth = 282, kHeight = 218;
  // The buttons' pictures may just have changed their height: no layout keeps the old one.
  for (QLayout* part : findChildren<QLayout*>()) part->invalidate();
  // The width is fixed and only the height grows: a needed height of 260 gives 260, while 200, or
  // the -1 Qt returns when height does not depend on width, gives 218.
  setFixedSize(kWidth, std::max(kHeight, heightForWidth(kWidth)));
}

bool TFormRicercaChiave::BtnProssimoClick() {
  const int found = FindNextKeyMatch(extra_, editChiavi_->text().toStdString(), chkTutteLeChiavi_->isChecked(),
                                     chkCaseSensitive_->isChecked());
  // A negative number means no match and leaves the image on display as it is; 0 counts as a
  // match.
  if (found < 0) return false;
  if (showImage_) showImage_(found);
  return true;
}

}  // namespace ravelo
