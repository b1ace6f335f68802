#include "output/Esportaimmaginithread.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"
#include "imaging/Conversioni.h"
#include "output/Funzioniesportazione.h"
#include "tables/Fields.h"

namespace ravelo {
namespace {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

bool CopyOnto(const std::string& source, const std::string& target) {
  if (SameFile(source, target)) return true;
  std::error_code ec;
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace

void ConvertExportFile(const std::string& prepared, const std::string& target, const std::string& extension,
                       bool keepAlpha) {
  const std::string ext = UpperCase(extension);
  bool written = false;
  if (ext == "PNG")
    written = keepAlpha && UpperCase(ExtractFileExt(prepared)) == ".PNG" ? CopyOnto(prepared, target)
                                                                         : BmpFileToPngEx(prepared, target, 9);
  else if (ext == "BMP")
    written = CopyOnto(prepared, target);
  else if (ext == "JPG" || ext == "JPEG")
    written = BmpFileToJpeg(prepared, target);
  if (!written)
    throw Exception(TranslateFormat("Messages.EsportazioneNonRiuscita", "Impossibile scrivere il file {0}.", {target}));
}

TEsportaImmaginiThread::TEsportaImmaginiThread(const std::string& catalogFile, bool createSuspended,
                                               TStringList* resultList, const std::string& extraFile)
    : TProgressThread(createSuspended), catalogFile_(catalogFile), extraFile_(extraFile), resultList_(resultList) {}

TEsportaImmaginiThread::~TEsportaImmaginiThread() = default;

void TEsportaImmaginiThread::Execute() {
  ExportLoop();
  SetDone();
}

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
  BeginJob(caption, 0, selected, ProgramSettings.MostraBalloon);
  const int digits = static_cast<int>(std::to_string(summary_->MaxImgIndex).size());
  if (!Folder.empty()) ForceDirectories(Folder);
  if (WritesXml()) xml_ = XmlHeader();

  TField* selectedField = screens_->FieldByName("Selected");
  int k = 0;
  for (screens_->First(); !screens_->Eof() && !IsCancelled(); screens_->Next()) {
    if (!selectedField->AsBoolean()) continue;
    ExportCurrent(digits);
    ++k;
    SetRangeAndProgress(0, selected, k,
                        Translate("Messages.EsportazioneImmagine", "Esportazione immagine") + " " + std::to_string(k) +
                            "/" + std::to_string(selected));
  }
  CloseExport();
  EndJob();
}

bool TEsportaImmaginiThread::WritesXml() const { return SingleFileMode && UpperCase(Extension) == "XML"; }

void TEsportaImmaginiThread::CloseExport() {
  if (!WritesXml()) return;
  xml_ += XmlFooter();
  if (!WriteFileAtomically(SingleFile, xml_)) {
    Synchronize([] {
      ShowErrorMessage(Translate("Messages.ErroreCreaFile", "Impossibile creare il file indicato"),
                       Translate("Messages.TtlErrore", "Errore"));
    });
    return;
  }
  if (resultList_) resultList_->Add(SingleFile);
}

void TEsportaImmaginiThread::ExportCurrent(int digits) {
  LocateOrAppendExtraRow(*extra_, screens_->FieldByName("ImgIndex")->AsInteger());
  const std::string path = screens_->FieldByName("Path")->AsString();
  if (!FileExists(path)) {
    const std::string text =
        TranslateFormat("Messages.FileCatturaMancante", "Il file della cattura {0} non esiste.", {path});
    Synchronize([&] { ShowErrorMessage(text, Translate("Messages.TtlErrore", "Errore")); });
    return;
  }
  if (WritesXml()) {
    xml_ += XmlElement(*screens_, *extra_);
    return;
  }
  try {
    prepared_ = PrepareImageForExport(path, *screens_, WithLayer, KeepAlpha);
    target_ = FolderWithSlash(Folder) +
              ExportFileName(*screens_, *extra_, Folder, NameScheme, digits, Extension) + "." + Extension;
  } catch (const std::exception& e) {
    const std::string text = e.what();
    Synchronize([&] { ShowErrorMessage(text, Translate("Messages.TtlErrore", "Errore")); });
    return;
  }
  converted_ = false;
  Synchronize([this] { ConvertExportFileSync(); });
  if (converted_ && resultList_) resultList_->Add(target_);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void TEsportaImmaginiThread::ConvertExportFileSync() {
  try {
    ConvertExportFile(prepared_, target_, Extension, KeepAlpha);
    converted_ = true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
  }
}

}  // namespace ravelo
