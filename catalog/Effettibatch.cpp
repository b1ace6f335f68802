/*
 * Runs one effect over the selected captures on a worker thread. Run loads private copies of the
 * catalog tables, reads the mask if one is needed, then walks the selected rows and hands each
 * existing file to ProcessImage. The live catalog, the starter's list and the error boxes are
 * reached through Synchronize. In place, a capture's new file is written first, then
 * TakeIntoCatalog moves its row, then the thumbnail is saved. Cancelling ends the loop between
 * captures or inside one; a folder that takes no file ends it with a single box.
 */
#include "catalog/Effettibatch.h"

#include <chrono>
#include <exception>
#include <thread>

#include "catalog/Batchstop.h"
#include "catalog/CatalogStore.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "foundation/Settings.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Managereffetti.h"
#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// ProcessImage chooses its branch by this answer, and its PNG branch treats any name other than
// the first two as the mask, so a new PNG effect has to be added in both places.
bool WritesPng(const std::string& effect) {
  return effect == "Fracture" || effect == "DropShadow" || effect == "TransparencyMask";
}

}  // namespace

TEffettiBatchThread::TEffettiBatchThread(const std::string& catalogFile, bool createSuspended,
                                         TStringList* resultList, const std::string& extraFile)
    : TProgressThread(createSuspended), catalogFile_(catalogFile), extraFile_(extraFile), resultList_(resultList) {
  InitFracture(Fracture);
}

TEffettiBatchThread::~TEffettiBatchThread() = default;

void TEffettiBatchThread::Execute() {
  Run();
  SetDone();
}

void TEffettiBatchThread::Run() {
  const std::string caption = Translate("Messages.ApplicaEffetto", "Applicazione effetto");
  BeginJob(caption, 0, 0, ProgramSettings.MostraBalloon);
  OpenCatalog();
  // Read before the folder is made and the rows are walked: without its mask the job ends with
  // nothing written. The early return has to close the job itself.
  if (!LoadMask()) {
    EndJob();
    return;
  }
  if (!DestinationFolder.empty()) ForceDirectories(DestinationFolder);
  const int selected = summary_->SelectedCount;
  // The job is announced again because the number of selected captures is known only once the
  // tables are loaded.
  BeginJob(caption, 0, selected, ProgramSettings.MostraBalloon);
  digits_ = static_cast<int>(std::to_string(summary_->MaxImgIndex).size());

  CatalogStore store(*screens_, *extra_);
  int n = 0, written = 0;
  for (bool on = store.FirstSelected(); on && !IsCancelled(); on = store.NextSelected()) {
    imgIndex_ = store.ImgIndex();
    store.LocateOrAppendMetadata(imgIndex_);
    path_ = store.Path();
    if (FileExists(path_)) {
      const TOutcome outcome = ProcessImage();
      // Called before the loop is left, while store still stands on the capture that failed, since
      // CapturesNotDone is given that store.
      if (outcome == TOutcome::StopBatch) StopBatch(store, written, selected);
      if (outcome == TOutcome::StopBatch || outcome == TOutcome::Abandoned) break;  // not counted as done
      written += outcome == TOutcome::Written;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Missing and failed files count here, so the bar reaches its end; written counts successes
    // only. Of 10 captures with one missing and one failed, n ends at 10 and written at 8.
    ++n;
    SetRangeAndProgress(0, selected, n,
                        TranslateFormat("Messages.ApplicazioneEffettoImmagine", "Applicazione effetto: immagine {0}/{1}",
                                        {std::to_string(n), std::to_string(selected)}));
  }
  EndJob();
}

void TEffettiBatchThread::OpenCatalog() {
  TPrivateCatalog catalog = LoadPrivateCatalog(catalogFile_, extraFile_);
  screens_ = std::move(catalog.Screens);
  extra_ = std::move(catalog.Extra);
  summary_ = CreateScreensSummary(*screens_);
}

bool TEffettiBatchThread::LoadMask() {
  if (EffectName != "TransparencyMask") return true;
  try {
    if (!FileExists(MaskPath))
      throw Exception(TranslateFormat("Messages.MascheraNonTrovata", "La maschera \"{0}\" non è stata trovata.",
                                      {MaskPath}));
    mask_ = std::make_unique<TPngPicture>();
    mask_->LoadFromFile(MaskPath);
    return true;
  } catch (const std::exception& e) {
    mask_.reset();
    ShowError(e.what());
    return false;
  }
}

std::string TEffettiBatchThread::OutputPath(bool png) const {
  if (InPlace) return ScreensFolder() + CaptureFileName(imgIndex_) + (png ? ".PNG" : ".BMP");
  if (!ExportName) throw Exception("No export name scheme");
  const std::string folder = FolderWithSlash(DestinationFolder);
  const std::string extension = png ? "PNG" : "BMP";
  std::string output = folder + ExportName(*screens_, *extra_, folder, NameScheme, digits_, extension) + "." + extension;
  // A name scheme can yield a path that climbs out of the folder, for instance through ".."; the
  // check comes before anything is written.
  if (!IsInsideFolder(output, folder))
    throw Exception(FileErrorText("Cannot create file", output,
                                  Translate("Messages.NomeFuoriCartella",
                                            "Il nome porta fuori dalla cartella di destinazione")));
  return output;
}

TEffettiBatchThread::TOutcome TEffettiBatchThread::ProcessImage() {
  std::string output;
  QImage thumbnail;
  try {
    // Annulla stops the work between rows: nothing of it is kept and the capture stays as it was.
    const TStopScope stoppable(CancelRequest());
    std::vector<std::string> layerFailures;
    const TWorkFile prepared =
        PrepareImage ? PrepareImage(path_, *screens_, WithLayer, layerFailures) : TWorkFile::Borrowed(path_);
    for (const std::string& failure : layerFailures) ShowError(failure);
    const bool png = WritesPng(EffectName);
    output = OutputPath(png);
    const QImage picture = LoadPictureOverBackground(prepared.Path());
    // The thumbnail comes from the picture in memory, before its file is written: once it is,
    // nothing stops the capture short of its new thumbnail.
    if (png) {
      std::unique_ptr<TPngPicture> result = EffectName == "Fracture"     ? ApplyFracture(picture, Fracture)
                                            : EffectName == "DropShadow" ? ApplyDropShadow(picture, Fracture)
                                                                         : ApplyTransparencyMask(picture, *mask_);
      if (InPlace) thumbnail = CaptureThumbnail(result->ToImage());
      // A cancel that arrived while the PNG was being computed is taken here, ahead of overwriting
      // the capture.
      ThrowIfStopped();
      result->SaveToFile(output);
    } else {
      TRawBMP target, source;
      target.CopyFromImage(picture);
      source.CopyFromImage(picture);
      ApplyNamedEffect(target, source, EffectName, Amount);
      if (InPlace) thumbnail = CaptureThumbnail(target.MemoryImage());
      SaveBmpFile(target.MemoryImage(), output);
    }
  } catch (const EStopped&) {
    return TOutcome::Abandoned;
  } catch (const EFileError& e) {
    return Failed(e.what(), e.Code());
  } catch (const std::exception& e) {
    return Failed(e.what(), 0);
  }
  // The starter's list and the live catalog belong to the GUI thread.
  bool taken = true;
  Synchronize([&] {
    if (resultList_) resultList_->Add(output);
    if (InPlace) taken = TakeIntoCatalog(output);
  });
  if (!taken) return TOutcome::Failed;
  if (InPlace) {
    try {
      SaveThumbnail(thumbnail, imgIndex_);
    } catch (const std::exception& e) {
      // The picture and its row are already in place, so a lost thumbnail is only reported and the
      // capture still counts as written.
      ShowError(e.what());
    }
  }
  return TOutcome::Written;
}

TEffettiBatchThread::TOutcome TEffettiBatchThread::Failed(const std::string& text, int code) {
  // A code other than 0 means the folder takes no file at all: the text is reported without a box,
  // as StopBatch shows the one box. With 0 the box comes now and the batch goes on.
  stopCode_ = RepeatingWriteError(InPlace ? ScreensFolder() : DestinationFolder, code);
  if (stopCode_ == 0) {
    ShowError(text);
    return TOutcome::Failed;
  }
  ReportError(text);
  return TOutcome::StopBatch;
}

void TEffettiBatchThread::StopBatch(CatalogStore& store, int done, int total) {
  const std::string text = BatchStoppedText(InPlace ? ScreensFolder() : DestinationFolder, stopCode_, done, total,
                                            CapturesNotDone(store));
  Synchronize([&] { ShowJobError(text); });
}

bool TEffettiBatchThread::TakeIntoCatalog(const std::string& output) {
  CatalogStore live = CatalogStore::Live();
  if (!live.Locate(imgIndex_)) return false;
  const std::string old = live.Path();
  if (old == output) return true;
  try {
    // From Capture_12.BMP to Capture_12.PNG the order is journal, row, deletion of the old file,
    // so that the row names an existing file at each step.
    DC->Journal().PathChanged(imgIndex_, output);
  } catch (const std::exception& e) {
    // The catalog still names the old file, which stays; the new one would belong to nothing.
    DeleteCatalogFile(output);
    ShowError(e.what());
    return false;
  }
  live.SetPath(output);
  // Two spellings can mean one file, as with .bmp and .BMP where the file system ignores case;
  // deleting the old path would then remove the new result.
  if (!SameFile(old, output)) DeleteCatalogFile(old);
  return true;
}

void TEffettiBatchThread::ShowError(const std::string& text) {
  ReportError(text);
  Synchronize([&] { ShowJobError(text); });
}

}  // namespace ravelo
