#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/WindowHost.h"
#include "foundation/StringList.h"
#include "output/ExportService.h"
#include "ui/Support/Supportform.h"

class QAction;
class QMenu;
class QPainter;
class QPrinter;
class QToolButton;

namespace ravelo {

struct TPrintPresets;

// The window's menu items of the export, save, copy and open commands: the export menu's items
// with their copies under "Esporta immagini", and the others wherever they are.
struct TExportItems {
  TCopiedMenuItem PopEsportaBMP, PopEsportaJPEG, PopEsportaPNG, EsportacomeXML1, PopPdfSingoloDefault,
      PopPdfMultipliDefault;
  TMenuItem *PopItemSalva = nullptr, *PopSalvaSalva = nullptr, *PopItemSalvaConNome = nullptr,
            *PopSalvaConNome = nullptr, *PopImgSalvaConNome = nullptr, *PopItemClipboard = nullptr,
            *PopImgCopia = nullptr, *PopApri = nullptr, *PopImgApri = nullptr;
  QMenu* PopImgApriCon = nullptr;
};

// The window's components that lead to the export, save, print and open-with commands.
struct TExportParts {
  QToolButton *BtnEsporta, *BtnSalva, *BtnClipboard, *BtnStampa, *BtnStampaCatture, *BtnApri;
  QMenu *PopEsportaImmagini, *PopupEsporta, *PopupExternalApps, *PopApriCon;
  TExportItems Items = {};
};

// The main window's output commands: the selected captures exported into a folder or one file,
// the picture on display saved, copied and printed, the selection printed, and the capture
// opened with other programs.
class TExportController : public TWindowController, public TExportService {
 public:
  TExportController(TWindowHost& host, const TExportParts& parts);
  ~TExportController() override;

  // ---- Export commands ----
  // Connects the image export items of the export menu and its copy, and enables them.
  void CreateExportCommands();
  // The selected captures exported as ext ("BMP", "JPG" or "PNG") into a folder the user
  // picks, named by a scheme the user gives; the files written (empty when it stopped early).
  std::unique_ptr<TStringList> ExportSelectedToFolder(const std::string& ext);
  // Saves the catalog and runs the export job under the progress window.
  TExportResult StartImageExport(const std::string& folder, const std::string& scheme, const std::string& ext,
                                 bool withLayer, bool autoClose) override;
  // For PNG: whether the user keeps the captures' transparency (and so leaves their layers out).
  bool AskKeepPngAlpha(const std::string& ext);
  // Every selected capture into one file the user names ("XML", or "PDF" laid out by the
  // template file reportTemplate); the list holds that file once it is written.
  std::unique_ptr<TStringList> ExportToSingleFile(const std::string& ext, const std::string& reportTemplate = {});
  // A PDF without a template uses the one the ReportPdf setting names.
  TExportResult StartSingleFileExport(const std::string& file, const std::string& ext, bool autoClose,
                                      const std::string& reportTemplate = {}) override;
  // The selection as PDF by the report template name: one document, or one per capture.
  void ExportPdfSingle(const std::string& name);
  void ExportPdfMultiple(const std::string& name);
  // The PDF export menus (one document, one per capture) list the user's report templates anew.
  void BuildPdfExportMenus();
  QMenu *PopPdfSingolo = nullptr, *PopPdfMultipli = nullptr;

  // ---- Saving and copying the picture on display ----
  void CreateSaveCommands();
  // "Salva": the edited picture over the capture's own file, its thumbnail and size renewed.
  void PopSalvaClick();
  // "Salva con nome": the picture under a name the user chooses.
  void PopSalvaNomeClick();
  // Writes the picture on display to file in the format its extension names (BMP without
  // one). A PNG target of a PNG capture may instead receive the capture's own file, as it is
  // stored, when the user keeps its transparency; copiedStored then says so. False, after an
  // error box, when nothing could be written.
  bool SaveImageByExtension(const std::string& file, bool* copiedStored = nullptr) override;
  void CopyImageToClipboard();

  // ---- Opening the capture with other programs ----
  // The programs the user keeps in the settings, in order.
  std::vector<std::string> ExternalApps;
  void CreateExternalAppCommands();
  // Rebuilds the program menu and its two "Apri con..." copies from the settings.
  void RebuildExternalAppMenus();
  // Opens the current capture's file with the desktop's program for it.
  void PopApriClick();
  // Starts program tag of the list with the current capture's file as its one argument.
  void PopExternalApp(QAction* item);
  void PopAddExternalApp();
  void PopDelExternalApp(QAction* item);

  // ---- Printing ----
  // The printer every print command uses, made at its first use.
  QPrinter& Printer();
  void CreatePrintCommands();
  void BtnStampaClick();
  void BtnStampaCattureClick();
  // One page with the picture on display; its title as typed.
  void PrintCurrentImage(const TPrintPresets& presets);
  // A page per selected capture with a file, walked under the progress window.
  void PrintSelectedImages(const TPrintPresets& presets);

 private:
  // Starts a document on the printer, or tells the user why it cannot.
  bool BeginPrinting(QPainter& painter);

  QToolButton *BtnEsporta, *BtnSalva, *BtnClipboard, *BtnStampa, *BtnStampaCatture, *BtnApri;
  QMenu *PopEsportaImmagini, *PopupEsporta, *PopupExternalApps, *PopApriCon;
  TExportItems items_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace ravelo
