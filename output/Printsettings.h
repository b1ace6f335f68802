#pragma once

#include <optional>
#include <string>

#include <QRect>

#include "ui/Parentedmodalform.h"

class QCheckBox;
class QComboBox;
class QImage;
class QPainter;
class QPrinter;

namespace ravelo {

class TConfigurazione;
class TPNGButton;
class TRxSpinEdit;

// What a printed page holds besides the picture: the title (with catalog placeholders), the
// page number, and the picture's left edge and width in percent of the printable width.
struct TPrintPresets {
  std::string Text;
  bool PageNumbers = false;
  int PageWidth = 76;
  int BorderWidth = 12;
};

// The presets of section "PrintPresets" of config, defaults where a key is missing.
TPrintPresets LoadPrintPresets(const TConfigurazione& config);
bool SavePrintPresets(TConfigurazione& config, const TPrintPresets& presets);

// Where a picture of pictureSize goes on a printable area of pageWidth dots: from left percent
// of the width, width percent wide, keeping its proportions, its top at top.
QRect PrintedPictureRect(int pageWidth, int top, QSize pictureSize, int leftPercent, int widthPercent);

// Where a document goes: a file, or a printer by name.
struct TPrintTarget {
  bool ToFile = false;
  std::string FileName;
  std::string PrinterName;
};

TPrintTarget PrintTargetOf(const QPrinter& printer);
// Why a document cannot start on target, known before trying: no printer is installed (Qt then
// prints to a PDF file that has no name yet), or no file was chosen; "" when nothing is in the way.
std::string PrintStartProblem(const TPrintTarget& target, bool printersInstalled);
// Why starting a document on target failed: the file cannot be written, or the printer refused.
std::string PrintStartFailure(const TPrintTarget& target);

// The printable area of printer in the coordinates of a painter on it, whose origin is the
// area's top-left corner.
QRect PrintableArea(const QPrinter& printer);

// Draws one page on page, the printable area in the painter's coordinates: the title centred
// three text heights from the top, the picture five text heights from the top, and the page
// number (when above 0) centred four text heights above the bottom, in a 12-point Arial of the
// device's resolution.
void PrintImagePage(QPainter& painter, const QRect& page, int dotsPerInch, const QImage& picture,
                    const std::string& title, int leftPercent, int widthPercent, int pageNumber);

// The dialog that asks for the presets before printing; its printer button sets up printer.
class TFormPrintSettings : public TModalForm {
  Q_OBJECT

 public:
  TFormPrintSettings(QPrinter* printer, QWidget* owner = nullptr);

  // Shows the dialog with the stored presets; the confirmed presets (saved as defaults when
  // asked), or none after cancel. The dialog is gone when this returns.
  std::optional<TPrintPresets> Execute();

  void BtnConfermaClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPrinter* printer_;
  TPrintPresets presets_;
  QComboBox* editTesto_;
  QCheckBox* editIncludiPagine_;
  TRxSpinEdit* editOccupazioneBordi_;
  TRxSpinEdit* editOccupazionePagina_;
  QCheckBox* editSalva_;
  TPNGButton* btnPrintSettings_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
};

}  // namespace ravelo
