// Printing the picture on display, or every selected capture on a page of its own.
#include "output/ExportController.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "capture/Postcapture.h"
#include "catalog/CatalogStore.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Progressthread.h"
#include "catalog/Visualprogress.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Rawbmp.h"
#include "output/Funzioniesportazione.h"
#include "output/Printsettings.h"
#include "tables/Fields.h"
#include "ui/Parentedmodalform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// The job that walks private copies of the catalog and has each selected capture printed on
// the GUI thread, on the painter its starter opened.
class TStampaCattureThread : public TProgressThread {
 public:
  TStampaCattureThread(QPainter& painter, QPrinter& printer, TPrintPresets presets, bool withLayer)
      : painter_(painter), printer_(printer), presets_(std::move(presets)), withLayer_(withLayer) {}

 protected:
  void Execute() override {
    const std::string caption = Translate("Messages.StampaImmagini", "Stampa immagini");
    BeginJob(caption, 0, 0, ProgramSettings.MostraBalloon);
    TPrivateCatalog catalog = LoadPrivateCatalog(ScreensDatPath(), ExtraDatPath());
    CatalogStore store(catalog);
    const int selected = store.Summary().SelectedCount;
    BeginJob(caption, 0, selected, ProgramSettings.MostraBalloon);
    int k = 0, pages = 0;
    for (bool on = store.FirstSelected(); on && !IsCancelled(); on = store.NextSelected()) {
      store.LocateOrAppendMetadata(store.ImgIndex());
      if (PrintRow(store, pages)) ++pages;
      ++k;
      SetRangeAndProgress(0, selected, k, caption + " " + std::to_string(k) + "/" + std::to_string(selected));
    }
    // The document is finished before the job says it is done: a file printer's file is whole.
    Synchronize([&] {
      if (!painter_.end()) ShowJobError(Translate("Messages.StampaNonCompletata", "Impossibile completare la stampa."));
    });
    EndJob();
    SetDone();
  }

 private:
  // False, after its message, when the capture printed no page.
  bool PrintRow(CatalogStore& store, int pages) {
    const std::string path = store.Path();
    std::vector<std::string> errors;
    QImage picture;
    if (!FileExists(path)) {
      errors.push_back(TranslateFormat("Messages.FileCatturaMancante", "Il file della cattura {0} non esiste.", {path}));
    } else {
      try {
        picture = LoadPictureOverBackground(PrepareImageForExport(path, store.Screens(), withLayer_, false, &errors).Path());
      } catch (const std::exception& e) {
        errors.push_back(e.what());
      }
    }
    for (const std::string& error : errors) Synchronize([&] { ShowJobError(error); });
    if (picture.isNull()) return false;
    const std::string title = FillFieldPlaceholders(FillFieldPlaceholders(presets_.Text, store.Screens()), store.Extra());
    const int number = presets_.PageNumbers ? pages + 1 : 0;
    Synchronize([&] {
      if (pages > 0) printer_.newPage();
      PrintImagePage(painter_, PrintableArea(printer_), printer_.resolution(), picture, title, presets_.BorderWidth,
                     presets_.PageWidth, number);
    });
    return true;
  }

  QPainter& painter_;
  QPrinter& printer_;
  const TPrintPresets presets_;
  const bool withLayer_;
};

std::optional<TPrintPresets> AskPrintPresets(QPrinter& printer) {
  auto* dialog = CreateForm<TFormPrintSettings>(&printer);
  return dialog ? dialog->Execute() : std::nullopt;
}

}  // namespace

QPrinter& TExportController::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TExportController::CreatePrintCommands() {
  connect(BtnStampa, &QToolButton::clicked, this, &TExportController::BtnStampaClick);
  connect(BtnStampaCatture, &QToolButton::clicked, this, &TExportController::BtnStampaCattureClick);
  BtnStampa->setEnabled(true);
  BtnStampaCatture->setEnabled(true);
}

void TExportController::BtnStampaClick() {
  if (!host_.Picture()) return;
  if (const auto presets = AskPrintPresets(Printer())) PrintCurrentImage(*presets);
}

void TExportController::BtnStampaCattureClick() {
  if (const auto presets = AskPrintPresets(Printer())) PrintSelectedImages(*presets);
}

bool TExportController::BeginPrinting(QPainter& painter) {
  const TPrintTarget target = PrintTargetOf(Printer());
  std::string problem = PrintStartProblem(target, !QPrinterInfo::availablePrinters().isEmpty());
  if (problem.empty() && painter.begin(&Printer())) return true;
  if (problem.empty()) {
    problem = PrintStartFailure(target);
    // A printer whose document did not start stays busy and takes no new settings: the next
    // print, and its printer dialog, get a new one.
    printer_.reset();
  }
  ShowAppError(problem);
  return false;
}

void TExportController::PrintCurrentImage(const TPrintPresets& presets) {
  if (!host_.Picture()) return;
  QPainter painter;
  if (!BeginPrinting(painter)) return;
  QPrinter& printer = Printer();
  PrintImagePage(painter, PrintableArea(printer), printer.resolution(), host_.Picture()->MemoryImage(), presets.Text,
                 presets.BorderWidth, presets.PageWidth, 0);
}

void TExportController::PrintSelectedImages(const TPrintPresets& presets) {
  if (CountSelectedImages() <= 0 || !host_.SaveCatalog()) return;
  QPainter painter;
  if (!BeginPrinting(painter)) return;
  QPrinter& printer = Printer();
  RunJob(std::make_unique<TStampaCattureThread>(painter, printer, presets, host_.LayersShown()),
         ProgramSettings.CloseOnDone);
}

}  // namespace ravelo
