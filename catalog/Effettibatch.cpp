#include "catalog/Effettibatch.h"

#include <chrono>
#include <exception>
#include <thread>

#include "catalog/CatalogStore.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Managereffetti.h"
#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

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
  if (!LoadMask()) {
    EndJob();
    return;
  }
  if (!DestinationFolder.empty()) ForceDirectories(DestinationFolder);
  const int selected = summary_->SelectedCount;
  BeginJob(caption, 0, selected, ProgramSettings.MostraBalloon);
  digits_ = static_cast<int>(std::to_string(summary_->MaxImgIndex).size());

  CatalogStore store(*screens_, *extra_);
  int n = 0;
  for (bool on = store.FirstSelected(); on && !IsCancelled(); on = store.NextSelected()) {
    imgIndex_ = store.ImgIndex();
    store.LocateOrAppendMetadata(imgIndex_);
    path_ = store.Path();
    if (FileExists(path_)) {
      Synchronize([this] { ProcessImage(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ++n;
    SetRangeAndProgress(0, selected, n,
                        Translate("Messages.EsportazioneImmagine", "Esportazione immagine") + " " + std::to_string(n) +
                            "/" + std::to_string(selected));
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
    Synchronize([&] { ShowError(e.what()); });
    return false;
  }
}

void TEffettiBatchThread::ProcessImage() {
  std::string output;
  try {
    std::vector<std::string> layerFailures;
    const std::string prepared = PrepareImage ? PrepareImage(path_, *screens_, WithLayer, layerFailures) : path_;
    for (const std::string& failure : layerFailures) ShowError(failure);
    const bool png = WritesPng(EffectName);
    if (InPlace) {
      output = ScreensFolder() + CaptureFileName(imgIndex_) + (png ? ".PNG" : ".BMP");
    } else {
      if (!ExportName) throw Exception("No export name scheme");
      const std::string folder = FolderWithSlash(DestinationFolder);
      const std::string extension = png ? "PNG" : "BMP";
      output = folder + ExportName(*screens_, *extra_, folder, NameScheme, digits_, extension) + "." + extension;
      if (!IsInsideFolder(output, folder))
        throw Exception(FileErrorText("Cannot create file", output,
                                      Translate("Messages.NomeFuoriCartella",
                                                "Il nome porta fuori dalla cartella di destinazione")));
    }
    const QImage picture = LoadPictureOverBackground(prepared);
    if (png) {
      std::unique_ptr<TPngPicture> result = EffectName == "Fracture"     ? ApplyFracture(picture, Fracture)
                                            : EffectName == "DropShadow" ? ApplyDropShadow(picture, Fracture)
                                                                         : ApplyTransparencyMask(picture, *mask_);
      result->SaveToFile(output);
    } else {
      TRawBMP target, source;
      target.CopyFromImage(picture);
      source.CopyFromImage(picture);
      ApplyNamedEffect(target, source, EffectName, Amount);
      SaveBmpFile(target.MemoryImage(), output);
    }
    if (resultList_) resultList_->Add(output);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  if (InPlace) TakeIntoCatalog(output);
}

void TEffettiBatchThread::TakeIntoCatalog(const std::string& output) {
  CatalogStore live = CatalogStore::Live();
  if (!live.Locate(imgIndex_)) return;
  const std::string old = live.Path();
  if (old != output) {
    try {
      DC->Journal().PathChanged(imgIndex_, output);
    } catch (const std::exception& e) {
      // The catalog still names the old file, which stays; the new one would belong to nothing.
      DeleteCatalogFile(output);
      ShowError(e.what());
      return;
    }
    live.SetPath(output);
    if (!SameFile(old, output)) DeleteCatalogFile(old);
  }
  try {
    MakeThumbnailFromFile(output, imgIndex_, true);
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TEffettiBatchThread::ShowError(const std::string& text) {
  ShowJobError(text);
}

}  // namespace ravelo
