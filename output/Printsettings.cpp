/*
 * Keeps the print presets in the configuration, asks for them in a modal dialog, works out whether
 * a print target can be used, and draws a picture page. The dialog fills its controls from the
 * stored presets when it is shown; confirming gathers them into presets_, saves them if asked, and
 * Execute hands them back. The text, percentages and numbering they hold match what PrintImagePage
 * takes. PrintStartProblem belongs before a print is started, PrintStartFailure after a start that
 * failed.
 */
#include "output/Printsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include "controls/PngButton.h"
#include "controls/SpinEdit.h"
#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Dialogparts.h"
#include "ui/Support/Supportform.h"

namespace ravelo {
namespace {

constexpr const char* kSection = "PrintPresets";

const char* const kPlaceholders[] = {
    "[TblScreens.ImgIndex]", "[TblScreens.Date]",   "[TblScreens.Path]",   "[TblScreens.CursorX]",
    "[TblScreens.CursorY]",  "[TblScreens.CursorID]", "[TblScreens.Width]", "[TblScreens.Height]",
    "[TblScreens.Selected]", "[TblExtra.Keys]",     "[TblExtra.Title]",    "[TblExtra.Text]"};

// Left edge that centres text: on a page 1000 wide, a text 300 wide starts at 350. A text wider
// than the page gives a negative value, so it overhangs equally on both sides.
int CentredX(const QFontMetrics& metrics, int pageWidth, const QString& text) {
  return (pageWidth - metrics.horizontalAdvance(text)) / 2;
}

}  // namespace

TPrintPresets LoadPrintPresets(const TConfigurazione& config) {
  const TPrintPresets defaults;
  // The values follow the field order of TPrintPresets. The last two are both integers, so
  // swapping them would still compile.
  return {config.ReadString(kSection, "Text", defaults.Text), config.ReadBool(kSection, "PageNumbers", defaults.PageNumbers),
          config.ReadInteger(kSection, "PageWidth", defaults.PageWidth),
          config.ReadInteger(kSection, "BorderWidth", defaults.BorderWidth)};
}

bool SavePrintPresets(TConfigurazione& config, const TPrintPresets& presets) {
  bool ok = config.WriteString(kSection, "Text", presets.Text);
  // The write stands left of && so that it runs even after an earlier one failed; the result is
  // true only if all four succeeded.
  ok = config.WriteBool(kSection, "PageNumbers", presets.PageNumbers) && ok;
  ok = config.WriteInteger(kSection, "PageWidth", presets.PageWidth) && ok;
  return config.WriteInteger(kSection, "BorderWidth", presets.BorderWidth) && ok;
}

QRect PrintedPictureRect(int pageWidth, int top, QSize pictureSize, int leftPercent, int widthPercent) {
  // Multiplied in 64 bits before dividing, so that large widths do not overflow and the fraction
  // is cut off only once. A page 1000 wide with 12 and 76 percent gives left 120 and width 760; a
  // 400 x 300 picture then becomes 570 high.
  const int left = static_cast<int>(static_cast<long long>(pageWidth) * leftPercent / 100);
  const int width = static_cast<int>(static_cast<long long>(pageWidth) * widthPercent / 100);
  // A picture without width gets height 0 instead of a division by zero.
  const int height =
      pictureSize.width() > 0 ? static_cast<int>(static_cast<long long>(pictureSize.height()) * width / pictureSize.width()) : 0;
  return {left, top, width, height};
}

TPrintTarget PrintTargetOf(const QPrinter& printer) {
  return {printer.outputFormat() == QPrinter::PdfFormat, printer.outputFileName().toStdString(),
          printer.printerName().toStdString()};
}

std::string PrintStartProblem(const TPrintTarget& target, bool printersInstalled) {
  // Only the name that matters for the kind of target is tested, so a PDF file that has a name
  // passes even when no printer is installed.
  const bool nowhere = target.ToFile ? target.FileName.empty() : target.PrinterName.empty();
  if (!nowhere) return {};
  if (!printersInstalled)
    return Translate("Messages.StampanteNessuna",
                     "Nessuna stampante \xC3\xA8 installata. Con \"Imposta stampante\" si pu\xC3\xB2 stampare in un "
                     "file PDF.");
  return Translate("Messages.StampaSenzaFile",
                   "Non \xC3\xA8 stato scelto il file in cui stampare: sceglierlo con \"Imposta stampante\".");
}

std::string PrintStartFailure(const TPrintTarget& target) {
  if (target.ToFile)
    return TranslateFormat("Messages.StampaFileNonScritto", "Impossibile scrivere il file di stampa {0}.",
                           {target.FileName});
  return TranslateFormat("Messages.StampanteRifiuta", "La stampante {0} ha rifiutato la stampa.", {target.PrinterName});
}

QRect PrintableArea(const QPrinter& printer) {
  // The paint rectangle is placed relative to the paper's corner; its offset is dropped because
  // the painter already starts inside the margins.
  return {QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()};
}

void PrintImagePage(QPainter& painter, const QRect& page, int dotsPerInch, const QImage& picture,
                    const std::string& title, int leftPercent, int widthPercent, int pageNumber) {
  QFont font(QStringLiteral("Arial"));
  // 12 points converted to device pixels: 600 dots per inch give 100. The lower bound of 1 is
  // there because Qt refuses a pixel size of 0.
  font.setPixelSize(std::max(1, dotsPerInch * 12 / 72));
  painter.setFont(font);
  const QFontMetrics metrics(font, painter.device());
  const int th = metrics.height();
  const QString caption = QString::fromStdString(title);
  // drawText takes the baseline, so the ascent is added to the wanted top of the text.
  painter.drawText(page.left() + CentredX(metrics, page.width(), caption), page.top() + 3 * th + metrics.ascent(),
                   caption);
  // Computed as if the page began at 0, 0; translated moves it to the real corner when it is
  // drawn.
  const QRect target = PrintedPictureRect(page.width(), 5 * th, picture.size(), leftPercent, widthPercent);
  painter.drawImage(target.translated(page.topLeft()), picture);
  if (pageNumber > 0) {
    const QString number = QString::number(pageNumber);
    painter.drawText(page.left() + CentredX(metrics, page.width(), number), page.bottom() - 4 * th + metrics.ascent(),
                     number);
  }
}

// The printer is not owned: printer_ is used whenever the printer button is clicked, so it must
// outlive the dialog.
TFormPrintSettings::TFormPrintSettings(QPrinter* printer, QWidget* owner)
    : TModalForm(owner),
      printer_(printer),
      editTesto_(new QComboBox(this)),
      editIncludiPagine_(NamedCheck(this, "EditB_IncludiPagine", "Numera pagine", false)),
      editOccupazioneBordi_(NamedSpin(this, "EditS_OccupazioneBordi", 0, 100, 12)),
      editOccupazionePagina_(NamedSpin(this, "EditS_OccupazionePagina", 0, 100, 76)),
      editSalva_(NamedCheck(this, "EditB_Salva", "Salva come predefinite", false)),
      btnPrintSettings_(DialogButton(this, "BtnPrintSettings", "Imposta stampante", "Sceglie e imposta la stampante")),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Stampa")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra, senza stampare.")) {
  setObjectName("FormPrintSettings");
  setWindowTitle(QStringLiteral("Impostazioni stampa"));
  editTesto_->setObjectName("EditS_Testo");
  // The placeholders are only suggestions; any other text can be typed.
  editTesto_->setEditable(true);
  for (const char* placeholder : kPlaceholders) editTesto_->addItem(QString::fromUtf8(placeholder));
  // A choice accepted in the print dialog goes straight into printer_ and stays there even if this
  // dialog is then cancelled.
  connect(btnPrintSettings_, &TPNGButton::clicked, this, [this] {
    QPrintDialog dialog(printer_, this);
    dialog.setObjectName("PrintDialog");
    dialog.exec();
  });
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { BtnConfermaClick(); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });

  auto* form = new QFormLayout;
  form->addRow(NamedLabel(this, "LblTesto", "Includi testo"), editTesto_);
  form->addRow(NamedLabel(this, "LblOccupazioneBordi", "Larghezza bordi"), editOccupazioneBordi_);
  form->addRow(NamedLabel(this, "LblOccupazionePagina", "Larghezza pagina"), editOccupazionePagina_);
  form->addRow(QString(), editIncludiPagine_);
  form->addRow(QString(), editSalva_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(btnPrintSettings_, 0, Qt::AlignLeft);
  layout->addStretch();
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(420, 260);
  BindPlacement();
}

void TFormPrintSettings::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  SetButtonGlyph(btnPrintSettings_, "BtnImpostaStampante", 2);
  FitDialogButtonToCaption(btnPrintSettings_);
  // Without a user configuration the controls keep what they hold, at first the 12 and 76 set in
  // the constructor.
  if (const TConfigurazione* config = UserConfig()) {
    const TPrintPresets stored = LoadPrintPresets(*config);
    editTesto_->setEditText(QString::fromStdString(stored.Text));
    editIncludiPagine_->setChecked(stored.PageNumbers);
    editOccupazioneBordi_->setValue(stored.BorderWidth);
    editOccupazionePagina_->setValue(stored.PageWidth);
  }
  TModalForm::showEvent(event);
}

std::optional<TPrintPresets> TFormPrintSettings::Execute() {
  std::optional<TPrintPresets> confirmed;
  // The presets are copied into a local inside the callback, because the dialog and its presets_
  // no longer exist once ShowModalThen has returned.
  ShowModalThen([this, &confirmed](int result) {
    if (result == QDialog::Accepted) confirmed = presets_;
  });
  return confirmed;
}

void TFormPrintSettings::BtnConfermaClick() {
  // Must be filled before done, as the callback in Execute reads presets_ when the result is
  // Accepted. Page width comes before border width, as in the struct.
  presets_ = {editTesto_->currentText().toStdString(), editIncludiPagine_->isChecked(), editOccupazionePagina_->value(),
             editOccupazioneBordi_->value()};
  if (editSalva_->isChecked() && UserConfig()) SavePrintPresets(*UserConfig(), presets_);
  done(QDialog::Accepted);
}

}  // namespace ravelo
