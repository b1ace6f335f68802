// The export commands of the main window: the selected captures written as image files into
// a folder, named by an export name scheme, or into one XML or PDF file.
#include "output/ExportController.h"

#include <QFileDialog>
#include <QMenu>
#include <QPrinter>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <optional>

#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "controls/ButtonEdit.h"
#include "designer/Schemafile.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "output/Esportaimmaginithread.h"
#include "output/Pdfcanvas.h"
#include "output/Sceltaschemanomefile.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

bool IsPdf(const std::string& ext) { return UpperCase(ext) == "PDF"; }

// The export items and the extension each writes.
const std::pair<TCopiedMenuItem TExportItems::*, const char*> kImageExports[] = {
    {&TExportItems::PopEsportaBMP, "BMP"},
    {&TExportItems::PopEsportaJPEG, "JPG"},
    {&TExportItems::PopEsportaPNG, "PNG"}};

// The canvas of the PDF export running now; the job borrows it.
TFormPdfCanvas* FormPdfCanvas = nullptr;

// Makes the canvas for one export and clears it when the export ends. The sections of the
// template that make no item are told before the export goes on without them.
class TPdfCanvasScope {
 public:
  // The global pointer is set last, so it never refers to a canvas whose template is still
  // loading, and it stays as it was if loading throws.
  explicit TPdfCanvasScope(const std::string& reportTemplate) {
    if (const std::vector<std::string> failures = canvas_.LoadReportTemplate(reportTemplate); !failures.empty())
      ShowAppError(UnreadSectionsMessage(reportTemplate, failures));
    FormPdfCanvas = &canvas_;
  }
  // Resets to null instead of to an earlier canvas, so two scopes must not overlap: the inner one
  // would take the canvas away from the outer.
  ~TPdfCanvasScope() { FormPdfCanvas = nullptr; }
  // A copy would clear the global pointer on its destruction while the first scope was still in
  // use.
  TPdfCanvasScope(const TPdfCanvasScope&) = delete;
  TPdfCanvasScope& operator=(const TPdfCanvasScope&) = delete;

 private:
  TFormPdfCanvas canvas_;
};

// A template that can give no report is reported: a missing one, a folder, a file without a
// single section (empty, or no template at all); true when it can give one.
bool ReportTemplateExists(const std::string& file) {
  // The overload with an error code does not throw. A path that cannot be examined counts as no
  // folder and goes on to the next test.
  std::error_code error;
  std::string reason;
  if (std::filesystem::is_directory(file, error))
    reason = TranslateFormat("Messages.ModelloPdfCartella", "Il modello di report {0} \xC3\xA8 una cartella.", {file});
  else if (!FileExists(file))
    reason = TranslateFormat("Messages.ModelloPdfMancante", "Il modello di report {0} non esiste.", {file});
  else if (TIniFile(file).ReadSections().Count() == 0)
    reason = TranslateFormat("Messages.ModelloPdfVuoto",
                             "Il modello di report {0} non contiene alcun oggetto: nessun report \xC3\xA8 stato creato.",
                             {file});
  // An empty reason means that none of the tests objected.
  if (reason.empty()) return true;
  ShowErrorMessage(reason, Translate("Messages.TtlErrore", "Errore"));
  return false;
}

}  // namespace

// Just stores the window's components; clicks are connected later, by methods such as
// CreateExportCommands.
TExportController::TExportController(TWindowHost& host, const TExportParts& parts)
    : TWindowController(host),
      BtnEsporta(parts.BtnEsporta),
      BtnSalva(parts.BtnSalva),
      BtnClipboard(parts.BtnClipboard),
      BtnStampa(parts.BtnStampa),
      BtnStampaCatture(parts.BtnStampaCatture),
      BtnApri(parts.BtnApri),
      PopEsportaImmagini(parts.PopEsportaImmagini),
      PopupEsporta(parts.PopupEsporta),
      PopupExternalApps(parts.PopupExternalApps),
      PopApriCon(parts.PopApriCon),
      items_(parts.Items) {}

TExportController::~TExportController() = default;

// Meant to run once: each call creates two new submenus and inserts them. To refresh the template
// lists alone, use BuildPdfExportMenus.
void TExportController::CreateExportCommands() {
  // The pointer to member selects the item pair inside items_, so one loop serves the three image
  // formats in both menus.
  for (const auto& [field, ext] : kImageExports) {
    const TCopiedMenuItem& items = items_.*field;
    for (TMenuItem* item : {items.Item, items.Copy}) {
      if (!item) continue;
      // The handler runs long after the loop, so it gets a string of its own.
      item->OnClick = [this, ext = std::string(ext)](QAction*) { ExportSelectedToFolder(ext); };
      item->setEnabled(true);
    }
  }
  // The two PDF commands read ProgramSettings.ReportPdf at the click, not here, so a default
  // template changed later is used without connecting the items again.
  const std::pair<const TCopiedMenuItem&, std::function<void()>> singleFileExports[] = {
      {items_.EsportacomeXML1, [this] { ExportToSingleFile("XML"); }},
      {items_.PopPdfSingoloDefault, [this] { ExportPdfSingle(ProgramSettings.ReportPdf); }},
      {items_.PopPdfMultipliDefault, [this] { ExportPdfMultiple(ProgramSettings.ReportPdf); }}};
  for (const auto& [items, command] : singleFileExports)
    for (TMenuItem* item : {items.Item, items.Copy})
      if (item) {
        // The command is captured by value because the array it comes from ends with this
        // function.
        item->OnClick = [command](QAction*) { command(); };
        item->setEnabled(true);
      }
  BtnEsporta->setEnabled(true);
  PopEsportaImmagini->menuAction()->setEnabled(true);
  // The new submenus go in ahead of the XML item, first the single document, then the one per
  // capture. If an anchor is null, Qt appends the submenu at the end instead.
  QAction* before = items_.EsportacomeXML1.Item;
  QAction* copyBefore = items_.EsportacomeXML1.Copy;
  PopPdfSingolo = new QMenu(QStringLiteral("Esporta in un unico file"), PopupEsporta);
  PopPdfSingolo->setObjectName("PopPdfSingolo");
  PopPdfMultipli = new QMenu(QStringLiteral("Esporta in file singoli"), PopupEsporta);
  PopPdfMultipli->setObjectName("PopPdfMultipli");
  // The main menu's copy shows the same two menus, so that their template lists stay one.
  for (QMenu* menu : {PopPdfSingolo, PopPdfMultipli}) {
    PopupEsporta->insertMenu(before, menu);
    PopEsportaImmagini->insertMenu(copyBefore, menu);
  }
  BuildPdfExportMenus();
}

// Fills both submenus from the same template files; they differ in the method that a click calls.
void TExportController::BuildPdfExportMenus() {
  const std::pair<QMenu*, void (TExportController::*)(const std::string&)> menus[] = {
      {PopPdfSingolo, &TExportController::ExportPdfSingle}, {PopPdfMultipli, &TExportController::ExportPdfMultiple}};
  for (const auto& [menu, command] : menus) {
    // The submenus are null until CreateExportCommands has made them, so an earlier call does
    // nothing.
    if (!menu) continue;
    // The handler takes the template name from the item's data and not from its text. The loop
    // below therefore has to store it in each item after the fill, or a click would pass an empty
    // name.
    FillMenuFromFiles(menu, ReportTemplatePath("*"), 0,
                      [this, command](QAction* item) { (this->*command)(item->data().toString().toStdString()); });
    for (QAction* item : menu->actions()) item->setData(item->text());
  }
}

// Asks for the folder, then the name scheme, then starts the job. Each early exit returns an empty
// list, not null, so a caller can read the result without a check. For "PDF" a TPdfCanvasScope
// must be alive around the call, as in ExportPdfMultiple.
std::unique_ptr<TStringList> TExportController::ExportSelectedToFolder(const std::string& ext) {
  if (CountSelectedImages() <= 0) return std::make_unique<TStringList>();
  const TDialogPurpose purpose = IsPdf(ext) ? TDialogPurpose::ExportPdf : TDialogPurpose::Export;
  const QString caption =
      QString::fromStdString(Translate("Messages.TtlCartellaEsportazione", "Cartella di destinazione"));
  const QString folder = ExistingFolder(purpose, host_.HostWidget(), caption);
  if (folder.isEmpty()) return std::make_unique<TStringList>();
  const std::string scheme = AskNameScheme();
  // A scheme made of blanks alone counts as giving up, but an accepted one is passed on untrimmed.
  if (Trim(scheme).empty()) return std::make_unique<TStringList>();
  return StartImageExport(folder.toStdString(), scheme, ext, host_.LayersShown(), ProgramSettings.CloseOnDone).Files;
}

// If the catalog cannot be saved no job starts, because the worker would read table files that lag
// behind the window.
TExportResult TExportController::StartImageExport(const std::string& folder, const std::string& scheme,
                                                const std::string& ext, bool withLayer, bool autoClose) {
  TExportResult written;
  const bool keepAlpha = AskKeepPngAlpha(ext);
  if (!host_.SaveCatalog()) return written;
  auto job = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, written.Files.get(), ExtraDatPath());
  // The job holds pointers into written, a local object, so RunJob must be finished with the job
  // before this function returns.
  job->StoppedByUser = &written.Interrupted;
  job->Folder = folder;
  job->NameScheme = scheme;
  job->Extension = ext;
  job->WithLayer = withLayer;
  job->KeepAlpha = keepAlpha;
  // Null unless a TPdfCanvasScope is alive, which is the usual case for image formats.
  job->PdfCanvas = FormPdfCanvas;
  RunJob(std::move(job), autoClose);
  return written;
}

void TExportController::ExportPdfSingle(const std::string& name) {
  const std::string reportTemplate = ReportTemplatePath(name);
  // Checked before the file dialog opens, so the user names no file for a template that cannot be
  // used. StartSingleFileExport repeats the check because it can also be called directly.
  if (ReportTemplateExists(reportTemplate)) ExportToSingleFile("PDF", reportTemplate);
}

void TExportController::ExportPdfMultiple(const std::string& name) {
  const std::string reportTemplate = ReportTemplatePath(name);
  if (!ReportTemplateExists(reportTemplate)) return;
  // The scope has to last until ExportSelectedToFolder returns: StartImageExport picks the canvas
  // up through FormPdfCanvas, and the worker draws on it.
  TPdfCanvasScope canvas(reportTemplate);
  ExportSelectedToFolder("PDF");
}

std::unique_ptr<TStringList> TExportController::ExportToSingleFile(const std::string& ext,
                                                                 const std::string& reportTemplate) {
  if (CountSelectedImages() <= 0) return std::make_unique<TStringList>();
  QFileDialog dialog(host_.HostWidget());
  dialog.setObjectName("DialogSalvaFile");
  StartInDialogFolder(dialog, IsPdf(ext) ? TDialogPurpose::ExportPdf : TDialogPurpose::ExportXml);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Filters are written as label and mask pairs divided by bars, here "File PDF (*.pdf)|*.PDF|"
  // followed by the pair for all files, and QtFileFilter turns the whole into the form Qt expects.
  const std::string kind = IsPdf(ext) ? Translate("Messages.FilePDF", "File PDF") + " (*.pdf)|*.PDF|"
                                      : Translate("Messages.FileXML", "File XML") + " (*.xml)|*.XML|";
  dialog.setNameFilter(QtFileFilter(QString::fromStdString(
      kind + Translate("Messages.FileQualunque", "Tutti i file") + " (*.*)|*.*")));
  // Qt adds the suffix to a name typed without one, so "report" becomes "report.PDF".
  dialog.setDefaultSuffix(QString::fromStdString(ext));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::make_unique<TStringList>();
  return StartSingleFileExport(dialog.selectedFiles().front().toStdString(), ext, ProgramSettings.CloseOnDone,
                               reportTemplate)
      .Files;
}

TExportResult TExportController::StartSingleFileExport(const std::string& file, const std::string& ext,
                                                     bool autoClose, const std::string& reportTemplate) {
  TExportResult written;
  if (!host_.SaveCatalog()) return written;
  const bool pdf = IsPdf(ext);
  // The setting steps in just for a PDF with no template given; for XML the value goes unused.
  const std::string layout =
      pdf && reportTemplate.empty() ? ReportTemplatePath(ProgramSettings.ReportPdf) : reportTemplate;
  if (pdf && !ReportTemplateExists(layout)) return written;
  // Optional, so that an XML export builds no canvas. It is declared outside the if because the
  // canvas has to outlive RunJob, and it is constructed in place because the scope cannot be
  // copied.
  std::optional<TPdfCanvasScope> canvas;
  if (pdf) canvas.emplace(layout);
  auto job = std::make_unique<TEsportaImmaginiThread>(ScreensDatPath(), true, written.Files.get(), ExtraDatPath());
  job->StoppedByUser = &written.Interrupted;
  job->Extension = ext;
  job->SingleFile = file;
  job->SingleFileMode = true;
  job->WithLayer = host_.LayersShown();
  // The scope above has set this for a PDF; for XML it stays null.
  job->PdfCanvas = FormPdfCanvas;
  RunJob(std::move(job), autoClose);
  return written;
}

// Formats other than PNG return false without a question, and so does any answer but Yes. On Yes
// the worker may copy the capture's PNG file unchanged, which is why the text warns that added
// elements are left out.
bool TExportController::AskKeepPngAlpha(const std::string& ext) {
  if (UpperCase(ext) != "PNG") return false;
  const std::string text =
      Translate("Messages.MantenereAlphaPNG1", "Si desidera mantenere la trasparenza dell'immagine?") + "\n\n" +
      Translate("Messages.MantenereAlphaPNG2",
                "ATTENZIONE: Mantenendo la trasparenza verrà esportata unicamente l'immagine base, senza eventuali "
                "elementi aggiuntivi. ");
  return AskYesNo(text, Translate("Messages.TtlMantenereAlphaPNG", "Mantenere canale alpha?")) == kIdYes;
}

}  // namespace ravelo
