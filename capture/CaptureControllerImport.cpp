// The main window's captures that do not come from the screen: picture files, the clipboard's
// picture, and the pages that the web-page companion hands back.
#include "capture/CaptureController.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "capture/Caricafilethread.h"
#include "capture/Imagefiles.h"
#include "controls/ButtonEdit.h"
#include "capture/Postcapture.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Visualprogress.h"
#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Pictureformats.h"
#include "imaging/Pngcodec.h"
#include "platform/HandBack.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"
#include "ui/Support/Supporto.h"

namespace ravelo {
namespace {

// How often a hand-back kept back while captures are not allowed is tried again.
constexpr int kPendingHandBackRetryMs = 250;

// A picture that could not be added is kept for the user in "Recovered" of the user data
// folder, under the first free name of base + ".bmp" (base, base-1, ...), written by write.
// Returns the line that tells the user where it is; false in kept, and the line says why,
// when it could not be kept.
std::string KeepForTheUser(const std::string& base, const std::function<void(const std::string&)>& write,
                           bool& kept) {
  kept = false;
  try {
    const std::string folder = UserSubFolder("Recovered");
    std::string path;
    for (int n = 0; path.empty() || FileExists(path); ++n)
      path = folder + base + (n > 0 ? "-" + std::to_string(n) : std::string()) + ".bmp";
    write(path);
    kept = true;
    return TranslateFormat("Messages.ImmagineConservata", "L'immagine è conservata in {0}", {path});
  } catch (const std::exception& e) {
    return TranslateFormat("Messages.ImmagineNonConservata", "Impossibile conservare l'immagine: {0}", {e.what()});
  }
}

// The picture of a hand-back file; a damaged one is told in the user's language.
QImage HandBackPicture(const std::string& bytes) {
  try {
    return BmpToImage(DecodeBmp(bytes));
  } catch (const EInvalidGraphic&) {
    throw EInvalidGraphic(Translate("Messages.HandBackNonValido", "Il file non è un'immagine bitmap valida."));
  }
}

}  // namespace

void TCaptureController::CreateImportCommands() {
  HandBack = platform::CurrentServices().CreateHandBackReceiver(
      [this](const platform::HandBackId& file) { ExtraScreenshotReceived(file); });
  EnableCommandItem(PopAggiungiFile, &TCaptureController::PopAggiungiFileClick);
  EnableCommandItem(PopIncollaDaClipboard, &TCaptureController::AddClipboardImage);
  BtnAggiungiImmagine->setEnabled(true);
  for (TMenuItem* item : {QuembiMenuItem, QuembiTrayItem}) EnableCommandItem(item, &TCaptureController::PopQuembiClick);
}

void TCaptureController::PopQuembiClick() {
  // An argument list, never a shell: the language is passed as it stands. Without a receiver
  // (no display) the companion works alone.
  std::vector<std::string> command{GetAppSubFolder("Quembi") + "Quembi", ProgramSettings.Lingua};
  if (HandBack && HandBack->Window()) command.push_back(std::to_string(HandBack->Window()));
  int error = 0;
  if (platform::StartProcess(command, error) == 0)
    ShowCommandError(host_.HostWidget(), command.front(), error);
}

void TCaptureController::PopAggiungiFileClick() {
  const QStringList files = OpenFileNames(TDialogPurpose::OpenPictures, host_.HostWidget(), QString(),
                                          QtFileFilter(QString::fromStdString(ImageFileFilter())));
  if (files.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  AddImageFiles(paths);
}

void TCaptureController::AddImageFiles(const std::vector<std::string>& paths) {
  std::string failed;
  auto job = std::make_unique<TCaricaFileThread>(paths, ReadImageFile,
                                                 [this](TPreparedCapture& picture) { StoreImageFile(picture); });
  job->Failed = &failed;
  job->ReadsCatalog = false;  // the captures are stored on the GUI thread, and shown as they come
  RunJob(std::move(job), true);
  host_.RefreshCatalogView();
  if (!failed.empty()) ShowAppError(failed);
}

TPreparedCapture TCaptureController::ReadImageFile(const std::string& path) {
  if (UpperCase(std::filesystem::path(path).extension().string()) == ".PNG") {
    auto png = std::make_unique<TPngPicture>();
    png->LoadFromFile(path);
    return PrepareCapture(std::move(png));
  }
  return PrepareCapture(LoadImageAsBitmap(path));
}

void TCaptureController::StoreImageFile(TPreparedCapture& picture) {
  state_.HighestIndex =
      StorePreparedCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), picture, state_.HighestIndex + 1);
  host_.ShowNewCapture(state_.HighestIndex);
}

void TCaptureController::AddClipboardImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) return;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return;
  try {
    state_.HighestIndex = StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(),
                                         image.convertToFormat(QImage::Format_RGB32), state_.HighestIndex + 1,
                                         false, true, 0, 0);
  } catch (const std::exception& e) {
    bool kept = false;
    const std::string where =
        KeepForTheUser("Clipboard", [&](const std::string& path) { SaveBmpFile(image, path); }, kept);
    ShowAppError(TranslateFormat("Messages.ErroreAggiuntaClipboard", "Impossibile aggiungere l'immagine degli appunti: {0}",
                                 {e.what()}) +
                 "\n" + where);
  }
  host_.RefreshCatalogView();
}

void TCaptureController::ExtraScreenshotReceived(const platform::HandBackId& file) {
  PendingHandBacks.push_back(file);
  // With numbers already waiting, their retry takes this one along.
  if (PendingHandBacks.size() == 1) StorePendingHandBacks();
}

void TCaptureController::StorePendingHandBacks() {
  if (!state_.CaptureAllowed) {
    // A job reads the live catalog: the pages wait for it to end.
    QTimer::singleShot(kPendingHandBackRetryMs, this, [this] { StorePendingHandBacks(); });
    return;
  }
  const std::vector<platform::HandBackId> files = std::exchange(PendingHandBacks, {});
  for (const platform::HandBackId& file : files) StoreHandBack(file);
}

void TCaptureController::StoreHandBack(const platform::HandBackId& file) {
  const std::int64_t number = file.Number;
  std::string bytes;
  const platform::HandBackRead read = platform::ReadHandBackFile(file, bytes, platform::kMaxHandBackFileBytes);
  const std::string name = platform::HandBackFileName(number);
  if (read == platform::HandBackRead::kMissing) {
    // Gone, or another file under its name (one a killed companion left): nothing to store.
    LogLine("Web page hand-back " + name + " is not in " + platform::HandBackFolderPath() + ": nothing stored");
    return;
  }
  int n = state_.HighestIndex + 1;
  try {
    if (read == platform::HandBackRead::kRefused)
      throw EInvalidGraphic(Translate("Messages.HandBackRifiutato", "Il file non è un file ordinario del programma."));
    n = StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), HandBackPicture(bytes), n,
                     false, true, 0, 0);
  } catch (const std::exception& e) {
    std::string text =
        TranslateFormat("Messages.ErroreHandBack", "Impossibile aggiungere la pagina web {0}: {1}", {name, e.what()});
    // The page's picture is kept for the user; a file that is not the program's own is only
    // removed, and one that could not be kept stays where it is.
    const bool keep = read == platform::HandBackRead::kRead;
    bool kept = false;
    if (keep)
      text += "\n" + KeepForTheUser(name, [&](const std::string& path) {
        if (!WriteFileAtomically(path, bytes, 0600)) ThrowFileError<EFileError>("Cannot create file", path);
      }, kept);
    if (!keep || kept)
      platform::RemoveHandBackFile(number);
    else
      text += "\n" + TranslateFormat("Messages.ImmagineConservata", "L'immagine è conservata in {0}",
                                      {platform::HandBackFolder() + "/" + name});
    ShowAppError(text);
    return;
  }
  state_.HighestIndex = n;
  platform::RemoveHandBackFile(number);
  RunPostCaptureCommand(n, ProgramSettings.EvtCatturaBrowser, *DC->TblScreens);
  host_.RefreshCatalogView();
}

}  // namespace ravelo
