/*
 * Shows the mask library as a modal dialog and returns the path of the mask chosen. Showing the
 * dialog fills the list from the mask folder; a change of row then loads that mask, and a
 * successful load records its path in maskPath_. That path, rather than the highlighted row, is
 * what deleting acts on and what Execute returns after a confirmation. Adding and deleting change
 * the folder first and then fill the list again from it.
 */
#include "imaging/Maschereform.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/ButtonEdit.h"
#include "controls/PngButton.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Dialogparts.h"
#include "imaging/Maschere.h"
#include "imaging/Pngcodec.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The picture files a mask can be made from.
QString PictureFilter() {
  // Caption and patterns alternate, separated by bars; QtFileFilter turns this into the form the
  // Qt dialog takes.
  return QString::fromStdString(Translate("Messages.FileImmagine", "Immagini") +
                                " (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif|" +
                                Translate("Messages.TuttiIFile", "Tutti i file") + " (*.*)|*");
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(QString::fromUtf8(hint));
  return button;
}

}  // namespace

TFormMaschere::TFormMaschere(QWidget* owner)
    : TModalForm(owner),
      listMaschere_(new QListWidget(this)),
      image_(new QLabel(this)),
      btnAggiungi_(SpeedButton(this, "BtnAggiungi", "Aggiunge una nuova maschera")),
      btnElimina_(SpeedButton(this, "BtnElimina", "Elimina la maschera correntemente selezionata")),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Applica la maschera correntemente selezionata")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra, senza effettuare modifiche.")) {
  setObjectName("FormMaschere");
  setWindowTitle(QStringLiteral("Lista Maschere"));
  listMaschere_->setObjectName("ListMaschere");
  image_->setObjectName("Image");
  image_->setMinimumSize(200, 150);
  image_->setAlignment(Qt::AlignCenter);
  btnAggiungi_->setText(QStringLiteral("+"));
  btnElimina_->setText(QStringLiteral("-"));
  // The row change signal also fires when the selection is moved with the keyboard, so the preview
  // follows that as well as clicks.
  connect(listMaschere_, &QListWidget::currentRowChanged, this, [this] { ListMaschereClick(); });
  connect(btnAggiungi_, &QToolButton::clicked, this, [this] { BtnAggiungiClick(); });
  connect(btnElimina_, &QToolButton::clicked, this, [this] { BtnEliminaClick(); });
  btnConferma_->setDefault(true);
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });

  auto* listColumn = new QVBoxLayout;
  listColumn->addWidget(NamedLabel(this, "TtlLista", " Lista maschere"));
  listColumn->addWidget(listMaschere_);
  auto* tools = new QHBoxLayout;
  tools->addWidget(btnAggiungi_);
  tools->addWidget(btnElimina_);
  tools->addStretch();
  listColumn->addLayout(tools);
  auto* imageColumn = new QVBoxLayout;
  imageColumn->addWidget(NamedLabel(this, "TtlMaschera", " Maschera"));
  imageColumn->addWidget(image_, 1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(listColumn);
  columns->addLayout(imageColumn, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(480, 320);
  BindPlacement();
}

void TFormMaschere::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  SetButtonGlyph(btnAggiungi_, "IcoPlus", 1);
  SetButtonGlyph(btnElimina_, "IcoMinus", 1);
  // Reads the folder again at each show, and sets folder_, which the add and selection handlers
  // need.
  FillMaskList();
  TModalForm::showEvent(event);
}

void TFormMaschere::FillMaskList() {
  folder_ = MaskFolder();
  // Emptying the list changes its current row, which would call ListMaschereClick in the middle of
  // the refill. Neither maskPath_ nor the preview is touched here, so the mask last shown stays
  // the chosen one.
  listMaschere_->blockSignals(true);
  listMaschere_->clear();
  for (const std::string& name : ListMasks(folder_).Texts()) listMaschere_->addItem(QString::fromStdString(name));
  listMaschere_->blockSignals(false);
}

void TFormMaschere::ListMaschereClick() {
  const QListWidgetItem* item = listMaschere_->currentItem();
  // There is no current item when no row is selected; the mask shown then stays.
  if (!item) return;
  const std::string path = MaskPath(folder_, item->text().toStdString());
  // The mask already shown is not loaded again, and a file removed since the list was filled is
  // passed over.
  if (path != maskPath_ && FileExists(path)) ShowMask(path);
}

void TFormMaschere::ShowMask(const std::string& path) {
  try {
    TPngPicture mask;
    // A failed load throws before maskPath_ changes, so the previous mask stays both shown and
    // chosen, and the error is displayed.
    mask.LoadFromFile(path);
    maskPath_ = path;
    // The mask is stretched to the label's present size without keeping its proportions: one of
    // 400 x 400 fills a label of 200 x 150. Only the preview is scaled, not the file.
    image_->setPixmap(QPixmap::fromImage(mask.ToImage()).scaled(image_->size(), Qt::IgnoreAspectRatio));
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
  }
}

void TFormMaschere::BtnAggiungiClick() {
  const QString file = OpenFileName(TDialogPurpose::MaskPictures, this, QString(), QtFileFilter(PictureFilter()));
  // An empty name means that the file dialog was cancelled.
  if (file.isEmpty()) return;
  try {
    ImportMask(file.toStdString(), folder_);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
  }
  // Also runs after a failed import, so the list matches the folder in either case.
  FillMaskList();
}

void TFormMaschere::BtnEliminaClick() {
  // Without a mask shown there is nothing to delete, and no question is asked.
  if (maskPath_.empty()) return;
  if (AskYesNo(Translate("Messages.ConfermaEliminaOggetto", "Sicuri di voler eliminare l'oggetto selezionato?"),
               Translate("Messages.TtlConferma", "Conferma operazione")) != kIdYes)
    return;
  DeleteMask(maskPath_);
  // A deleted mask can no longer be chosen.
  maskPath_.clear();
  image_->clear();
  FillMaskList();
}

std::string TFormMaschere::Execute() {
  std::string path;
  // The callback writes to the local path by reference, so it has to run before ShowModalThen
  // returns. For any answer but Accepted the path stays empty, even if a mask is shown.
  ShowModalThen([&](int answer) {
    if (answer == QDialog::Accepted) path = maskPath_;
  });
  return path;
}

TFormMaschere* CreateFormMaschere() { return CreateForm<TFormMaschere>(); }

}  // namespace ravelo
