/*
 * Lets the user edit a brush through controls while a sample print follows each change. Execute
 * stores the address of the caller's brush, and showEvent loads the background picture and copies
 * the brush into the controls. From then on a change in a control runs UpdatePreview, which draws
 * with a copy. The caller's brush changes at two points, on confirming and after a successful
 * save, so cancelling has nothing to undo. Since brush_ is not cleared afterwards, the brush must
 * live as long as the dialog can still use it.
 */
#include "imaging/Brushform.h"

#include <cstring>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/ButtonEdit.h"
#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Brush.h"
#include "imaging/Dialogparts.h"
#include "imaging/Rawdraw.h"
#include "imaging/Rawimg.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The preview's size; also the plain background used when the preview picture is missing.
constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 160;

}  // namespace

TFormBrush::TFormBrush(QWidget* owner)
    : TModalForm(owner),
      preview_(new TRawIMG(this)),
      editLarghezza_(NamedSpin(this, "EditS_Larghezza", 1, 128, 1)),
      editAltezza_(NamedSpin(this, "EditS_Altezza", 1, 128, 1)),
      editTrasparenza_(NamedSpin(this, "EditS_Trasparenza", 0, 255, 0)),
      editTrasparenzaBordo_(NamedSpin(this, "EditS_TrasparenzaBordo", 0, 255, 0)),
      editForma_(new QComboBox(this)),
      editColore_(new TColorEdit(this)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra, senza effettuare modifiche.")),
      btnSalva_(DialogButton(this, "BtnSalva", "Salva",
                             "Consente di salvare le impostazioni correnti in un nuovo pennello")) {
  setObjectName("FormBrush");
  setWindowTitle(QStringLiteral("Formato Pennello"));
  preview_->setObjectName("Preview");
  preview_->SetDrawStyle(dsCenter);
  preview_->setFixedSize(kPreviewWidth, kPreviewHeight);
  editForma_->setObjectName("EditS_Forma");
  editForma_->addItems({QStringLiteral("Ellissi"), QStringLiteral("Rettangolo")});
  editColore_->setObjectName("EditS_Colore");
  for (TRxSpinEdit* spin : {editLarghezza_, editAltezza_, editTrasparenza_, editTrasparenzaBordo_})
    connect(spin, &TRxSpinEdit::valueChanged, this, [this] { UpdatePreview(); });
  connect(editForma_, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  connect(editColore_, &TColorEdit::Changed, this, [this] { UpdatePreview(); });
  btnConferma_->setDefault(true);
  // The controls are read before done() closes the dialog, so the caller finds the new values as
  // soon as it learns of the acceptance.
  connect(btnConferma_, &TPNGButton::clicked, this, [this] {
    if (brush_) ReadControls(*brush_);
    done(QDialog::Accepted);
  });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(btnSalva_, &TPNGButton::clicked, this, [this] { BtnSalvaClick(); });

  auto* grid = new QGridLayout;
  const struct {
    const char* name;
    const char* caption;
    QWidget* control;
  } rows[] = {{"LblLarghezza", "Larghezza", editLarghezza_},     {"LblAltezza", "Altezza", editAltezza_},
              {"LblForma", "Forma", editForma_},                 {"LblColore", "Colore", editColore_},
              {"LblTrasparenza", "Trasparenza", editTrasparenza_},
              {"LblTrasparenzaBordo", "Trasp. bordo", editTrasparenzaBordo_}};
  // The bound must equal the number of entries in rows; a control added there without raising it
  // gets no place in the grid.
  for (int i = 0; i < 6; ++i) {
    grid->addWidget(NamedLabel(this, rows[i].name, rows[i].caption), i, 0);
    grid->addWidget(rows[i].control, i, 1);
  }
  auto* body = new QHBoxLayout;
  body->addLayout(grid);
  body->addWidget(preview_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSalva_);
  buttons->addStretch();
  buttons->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(buttons);
  BindPlacement();
}

// Members such as picture_ are destroyed before the base class deletes the child widgets. The
// preview therefore lets go of the bitmap here, while picture_ still exists.
TFormBrush::~TFormBrush() { preview_->SetBitmap(nullptr); }

void TFormBrush::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_, btnSalva_});
  // The preview picture, or a plain white one when the program has none.
  const std::string picture = GetAppFolder() + "pics/Brush.bmp";
  // A picture that fails to load is reported but does not stop the dialog; a width of 0 afterwards
  // leads to the white background below.
  try {
    picture_.LoadFromFile(picture);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
  if (picture_.Width() == 0) {
    picture_.SetSize(kPreviewWidth, kPreviewHeight);
    std::memset(picture_.Bits(), 255, picture_.Size());
  }
  // background_ keeps the picture without any print. It takes the dimensions of picture_ first,
  // because the copy writes picture_.Size() bytes into it.
  background_.SetSize(picture_.Width(), picture_.Height());
  std::memcpy(background_.Bits(), picture_.Bits(), picture_.Size());
  preview_->SetBitmap(&picture_);
  if (brush_) {
    // Filling a control would otherwise emit its change signal and draw a preview from half-filled
    // controls. The blockers end with this block, so the user's later edits are signalled again,
    // and the UpdatePreview call below makes up for the blocked ones.
    const QSignalBlocker blocks[] = {QSignalBlocker(editLarghezza_), QSignalBlocker(editAltezza_),
                                     QSignalBlocker(editTrasparenza_), QSignalBlocker(editTrasparenzaBordo_),
                                     QSignalBlocker(editForma_)};
    editLarghezza_->setValue(brush_->Width);
    editAltezza_->setValue(brush_->Height);
    editTrasparenza_->setValue(brush_->Transparency);
    editTrasparenzaBordo_->setValue(brush_->BorderTransparency);
    // The list order is the reverse of the stored numbers: Style 0 selects index 1, "Rettangolo",
    // and Style 1 selects index 0, "Ellissi". ReadControls maps them back, so the order of the
    // entries in the constructor must not change alone.
    editForma_->setCurrentIndex(brush_->Style == 0 ? 1 : 0);
    editColore_->SetColor(static_cast<int>(BgrToColor(brush_->Color)));
  }
  UpdatePreview();
  TModalForm::showEvent(event);
}

int TFormBrush::Execute(TRawBrush& brush) {
  brush_ = &brush;
  // Rejected is the answer until the callback delivers another one.
  int result = QDialog::Rejected;
  ShowModalThen([&result](int answer) { result = answer; });
  return result;
}

std::unique_ptr<TRawBrush> TFormBrush::CloneBrush(const TRawBrush& brush) { return std::make_unique<TRawBrush>(brush); }

// Overwrites six fields and leaves anything else in brush as it was, which is why callers pass in
// a clone of the edited brush instead of an empty one.
void TFormBrush::ReadControls(TRawBrush& brush) const {
  brush.Width = editLarghezza_->value();
  brush.Height = editAltezza_->value();
  brush.Transparency = editTrasparenza_->value();
  brush.BorderTransparency = editTrasparenzaBordo_->value();
  brush.Style = editForma_->currentIndex() == 0 ? 1 : 0;
  brush.Color = ColorToBgr(static_cast<std::uint32_t>(editColore_->Color()));
}

void TFormBrush::UpdatePreview() {
  // Signals can arrive before Execute has set a brush or showEvent has loaded a picture; there is
  // nothing to draw then.
  if (!brush_ || picture_.Width() == 0) return;
  const std::unique_ptr<TRawBrush> b = CloneBrush(*brush_);
  ReadControls(*b);
  // Restoring the clean background first keeps earlier prints from piling up under the new one.
  std::memcpy(picture_.Bits(), background_.Bits(), background_.Size());
  // With the fixed 160 x 160 preview the centre is (80, 80), and the stroke runs from there to
  // (81, 79), short enough to look like a single print.
  const int cx = preview_->width() / 2, cy = preview_->height() / 2;
  Stroke(picture_, cx, cy, cx + 1, cy - 1, *b);
  preview_->update();
}

void TFormBrush::BtnSalvaClick() {
  TFormStandardPrompt* prompt = CreateStandardPrompt();
  if (!prompt) return;
  prompt->SetButtonCaptions(Translate("Messages.BtnConferma", "Conferma"), Translate("Messages.BtnAnnulla", "Cancel"));
  const std::string name = prompt->AskText(Translate("Messages.TtlSalvaPennello", "Digitare il nome del pennello"),
                                           Translate("Messages.CaptionSalvaModello", "Nome"));
  // An empty answer ends the save without a message, while a name of blanks goes on to the error
  // below.
  if (name.empty()) return;
  if (!IsValidBrushName(name)) {
    ShowErrorMessage(Translate("Messages.NomePennelloNonValido",
                               "Il nome del pennello non può essere vuoto né contenere i caratteri [ ] ="),
                     Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  // Works on a copy, so a failed save leaves the caller's brush unchanged and the dialog open for
  // another try. Without a brush from Execute, the copy starts from a default one.
  const std::unique_ptr<TRawBrush> saved = CloneBrush(brush_ ? *brush_ : TRawBrush{});
  ReadControls(*saved);
  if (!SaveCustomBrush(*saved, name)) {
    ShowErrorMessage(Translate("Messages.ErroreSalvaPennello", "Impossibile salvare il pennello."),
                     Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  // Once the file is written, saving also counts as confirming: the caller's brush takes the saved
  // values and the dialog closes as accepted.
  if (brush_) *brush_ = *saved;
  done(QDialog::Accepted);
}

TFormBrush* CreateFormBrush() { return CreateForm<TFormBrush>(); }

}  // namespace ravelo
