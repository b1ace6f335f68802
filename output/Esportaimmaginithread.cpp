/*
 * Exports the selected captures on a worker thread, reading private copies of the catalog tables.
 * Execute runs ExportLoop, which loads the copies, takes the selected captures one at a time
 * through ExportCurrent and ends with CloseExport. A capture becomes a file of its own, a piece of
 * the XML text gathered in xml_, or a page on the borrowed PDF canvas. The public fields have to
 * be set before the thread starts, because the loop reads them without a lock. Error boxes are
 * shown through Synchronize, and the outcome of each capture decides whether the loop goes on.
 */
#include "output/Esportaimmaginithread.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include <QScopeGuard>

#include "catalog/Batchstop.h"
#include "catalog/CatalogStore.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Settings.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Conversioni.h"
#include "imaging/Graphicfiles.h"
#include "output/Funzioniesportazione.h"
#include "output/Pdfcanvas.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

void ConvertExportFile(const std::string& prepared, const std::string& target, const std::string& extension,
                       bool keepAlpha) {
  const std::string ext = UpperCase(extension);
  bool written = false;
  // A plain copy needs both keepAlpha and a prepared file that is itself a PNG: "a.png" is copied,
  // while a BMP work file is encoded even with keepAlpha set.
  if (ext == "PNG")
    written = keepAlpha && UpperCase(ExtractFileExt(prepared)) == ".PNG" ? CopyFileAtomically(prepared, target)
                                                                         : BmpFileToPngEx(prepared, target, 9);
  else if (ext == "BMP")
    written = CopyFileAtomically(prepared, target);
  else if (ext == "JPG" || ext == "JPEG")
    written = BmpFileToJpeg(prepared, target);
  // An extension that no branch knows, such as "GIF", ends here too, because written stays false.
  if (!written) ThrowFileError<EFileError>("Cannot create file", target);
}

TEsportaImmaginiThread::TEsportaImmaginiThread(const std::string& catalogFile, bool createSuspended,
                                               TStringList* resultList, const std::string& extraFile)
    : TProgressThread(createSuspended), catalogFile_(catalogFile), extraFile_(extraFile), resultList_(resultList) {}

TEsportaImmaginiThread::~TEsportaImmaginiThread() = default;

void TEsportaImmaginiThread::Execute() {
  ExportLoop();
  SetDone();
}

// The summary is counted from the private copy, so screens_ has to be filled first.
void TEsportaImmaginiThread::OpenExport() {
  TPrivateCatalog catalog = LoadPrivateCatalog(catalogFile_, extraFile_);
  screens_ = std::move(catalog.Screens);
  extra_ = std::move(catalog.Extra);
  summary_ = CreateScreensSummary(*screens_);
}

void TEsportaImmaginiThread::ExportLoop() {
  const std::string caption = Translate("Messages.EsportazioneImmagini", "Esportazione immagini");
  BeginJob(caption, 0, 0, ProgramSettings.MostraBalloon);
  OpenExport();
  const int selected = summary_->SelectedCount;
  // The first BeginJob shows the caption while the tables load; this one sets the real range once
  // the selection has been counted.
  BeginJob(caption, 0, selected, ProgramSettings.MostraBalloon);
  // Digits of the highest capture index, so 1250 gives 4 and 0 gives 1.
  const int digits = static_cast<int>(std::to_string(summary_->MaxImgIndex).size());
  if (!Folder.empty()) ForceDirectories(Folder);
  if (WritesXml()) xml_ = XmlHeader();
  if (WritesPdf()) {
    // The callback holds this, so it must not outlive the job: CloseExport and the handler for a
    // stop both clear it.
    PdfCanvas->OnSaveProgress = [this](int progress, int completion) { ReportSaveStream(progress, completion); };
    PdfCanvas->BeginReport(SingleFile, true, summary_->MaxWidth, summary_->MaxHeight);
  }

  // The store moves the current row of the two private tables. XmlElement and RenderReportPage
  // receive the tables without a row, so they depend on this position.
  CatalogStore store(*screens_, *extra_);
  int written = 0;
  try {
    // Annulla stops the work on a capture between its rows, and the saving of a PDF between
    // its pieces: what was begun is dropped, and a target is either whole or not made.
    const TStopScope stoppable(CancelRequest());
    for (bool on = store.FirstSelected(); on && !IsCancelled(); on = store.NextSelected()) {
      const TOutcome outcome = ExportCurrent(store, digits);
      // StopBatch comes from Failed, and not in single file mode, so the CloseExport that follows
      // the break has nothing to write.
      if (outcome == TOutcome::StopBatch) {
        const std::string text = BatchStoppedText(Folder, stopCode_, written, selected, CapturesNotDone(store));
        Synchronize([&] { ShowJobError(text); });
        break;
      }
      // written counts successes and capturesDone_ counts attempts: with 10 captures and 2
      // failures they end at 8 and 10.
      written += outcome == TOutcome::Written;
      ++capturesDone_;
      SetRangeAndProgress(0, selected, capturesDone_,
                          Translate("Messages.EsportazioneImmagine", "Esportazione immagine") + " " +
                              std::to_string(capturesDone_) + "/" + std::to_string(selected));
    }
    CloseExport();
  } catch (const EStopped&) {
    // The test leaves SingleFileMode out, unlike WritesPdf, because a stop can also come while the
    // document of a single capture is open.
    if (PdfCanvas && UpperCase(Extension) == "PDF") {
      PdfCanvas->OnSaveProgress = nullptr;
      PdfCanvas->AbortReport();
    }
  }
  EndJob();
}

bool TEsportaImmaginiThread::WritesXml() const { return SingleFileMode && UpperCase(Extension) == "XML"; }

// The canvas is part of the test, so code behind it can use PdfCanvas without checking for null.
bool TEsportaImmaginiThread::WritesPdf() const {
  return SingleFileMode && PdfCanvas && UpperCase(Extension) == "PDF";
}

void TEsportaImmaginiThread::ShowErrorSync(const std::string& text) {
  ReportError(text);
  Synchronize([&] { ShowJobError(text); });
}

// Decides between going on and giving up. A zero stopCode_ means the error concerns this capture
// alone, and its box is shown at once. Otherwise the text is just reported, and ExportLoop shows
// one box for the whole batch.
TEsportaImmaginiThread::TOutcome TEsportaImmaginiThread::Failed(const std::string& text, int code) {
  stopCode_ = SingleFileMode ? 0 : RepeatingWriteError(Folder, code);
  if (stopCode_ == 0) {
    ShowErrorSync(text);
    return TOutcome::Failed;
  }
  ReportError(text);
  return TOutcome::StopBatch;
}

// Emptying the list lets ExportCurrent call this twice with the same vector without showing a
// message again.
void TEsportaImmaginiThread::ShowErrorsSync(std::vector<std::string>& texts) {
  for (const std::string& text : texts) ShowErrorSync(text);
  texts.clear();
}

void TEsportaImmaginiThread::ReportSaveStream(int progress, int completion) {
  // The save's numbers grow with every page: a bar over them would fall back at each one.
  if (!std::exchange(savingShown_, true))
    BeginJob(Translate("Messages.TtlCreazionePdf", "Creazione PDF"), 0, summary_->SelectedCount,
             ProgramSettings.MostraBalloon);
  SetProgressText(capturesDone_,
                  TranslateFormat("Messages.Compressione", "Compressi {0} elementi su {1}",
                                  {std::to_string(progress), std::to_string(completion)}),
                  false);
}

void TEsportaImmaginiThread::CloseExport() {
  if (WritesPdf()) {
    // Clears the callback on every way out of this branch, yet leaves it in place while EndReport
    // saves.
    const auto forget = qScopeGuard([this] { PdfCanvas->OnSaveProgress = nullptr; });
    // A document the user stopped is not written: the earlier file of its name stays.
    if (IsCancelled()) {
      PdfCanvas->AbortReport();
      return;
    }
    std::vector<std::string> failures;
    try {
      if (PdfCanvas->EndReport(&failures)) {
        if (resultList_) resultList_->Add(SingleFile);
      } else {
        ShowErrorSync(Translate("Messages.PdfSenzaPagine", "Nessuna pagina esportata: il file PDF non è stato creato."));
      }
    } catch (const std::exception& e) {
      ShowErrorSync(e.what());
    }
    // The list is declared outside the try, so messages gathered before an exception are still
    // shown.
    ShowErrorsSync(failures);
    return;
  }
  if (!WritesXml()) return;
  xml_ += XmlFooter();
  if (!WriteFileAtomically(SingleFile, xml_)) {
    // Taken before the message is built, since later calls may overwrite errno.
    const int code = errno;
    ShowErrorSync(FileErrorText("Cannot create file", SingleFile, code));
    return;
  }
  if (resultList_) resultList_->Add(SingleFile);
}

TEsportaImmaginiThread::TOutcome TEsportaImmaginiThread::ExportCurrent(CatalogStore& store, int digits) {
  // Brings the metadata table to the same capture as the screens table. A row appended here goes
  // into the private copy.
  store.LocateOrAppendMetadata(store.ImgIndex());
  const std::string path = store.Path();
  if (!FileExists(path)) {
    ShowErrorSync(TranslateFormat("Messages.FileCatturaMancante", "Il file della cattura {0} non esiste.", {path}));
    return TOutcome::Failed;
  }
  if (WritesXml()) {
    // Nothing reaches the disk yet; CloseExport writes the gathered text in one go.
    xml_ += XmlElement(*screens_, *extra_);
    return TOutcome::Written;
  }
  const bool pdf = UpperCase(Extension) == "PDF";
  std::vector<std::string> layerFailures;
  try {
    if (WritesPdf()) {
      PdfCanvas->RenderReportPage(*screens_, *extra_, WithLayer, &layerFailures);
      ShowErrorsSync(layerFailures);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return TOutcome::Written;
    }
    // A PDF gets an empty work file, because the canvas draws from the tables and needs no
    // prepared image.
    const TWorkFile prepared =
        pdf ? TWorkFile() : PrepareImageForExport(path, *screens_, WithLayer, KeepAlpha, &layerFailures);
    ShowErrorsSync(layerFailures);
    // With Folder "/tmp/out", a generated name "shot" and Extension "PNG", the target is
    // "/tmp/out/shot.PNG".
    target_ = FolderWithSlash(Folder) +
              ExportFileName(*screens_, *extra_, Folder, NameScheme, digits, Extension) + "." + Extension;
    if (pdf) {
      const bool written = ExportPdfPerImage(layerFailures);
      ShowErrorsSync(layerFailures);
      if (written && resultList_) resultList_->Add(target_);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return written ? TOutcome::Written : TOutcome::Failed;
    }
    ConvertExportFile(prepared.Path(), target_, Extension, KeepAlpha);
  } catch (const EFileError& e) {
    // Handled ahead of std::exception because this type carries the system code by which Failed
    // judges the folder; the general handler passes 0.
    return Failed(e.what(), e.Code());
  } catch (const std::exception& e) {
    return Failed(e.what(), 0);
  }
  if (resultList_) resultList_->Add(target_);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return TOutcome::Written;
}

// Runs the full begin, render and end sequence for one capture on the shared canvas. Without a
// canvas it returns false, which counts as a failed capture. Exceptions are left to the handlers
// in ExportCurrent.
bool TEsportaImmaginiThread::ExportPdfPerImage(std::vector<std::string>& layerFailures) {
  if (!PdfCanvas) return false;
  PdfCanvas->BeginReport(target_, false, summary_->MaxWidth, summary_->MaxHeight);
  PdfCanvas->RenderReportPage(*screens_, *extra_, WithLayer, &layerFailures);
  return PdfCanvas->EndReport(&layerFailures);
}

}  // namespace ravelo
