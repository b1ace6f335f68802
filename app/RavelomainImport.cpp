// The main window's captures that do not come from the screen: picture files, the clipboard's
// picture, and the pages that the web-page companion hands back.
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "capture/Imagefiles.h"
#include "capture/Postcapture.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "app/Ravelomain.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Bmpfile.h"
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

}  // namespace

void TFormRaveloMain::CreateImportCommands() {
  // The receiver reports each hand-back by number alone; the picture is read later from the file
  // that belongs to that number.
  HandBack = platform::CurrentServices().CreateHandBackReceiver([this](std::int64_t number) { ExtraScreenshotReceived(number); });
  for (const auto& [name, command] : {std::pair{"PopAggiungiFile", &TFormRaveloMain::PopAggiungiFileClick},
                                      {"PopIncollaDaClipboard", &TFormRaveloMain::AddClipboardImage}})
    EnableCommandItem(name, command);
  BtnAggiungiImmagine->setEnabled(true);
  for (const char* name : {"QuembiMenuItem", "QuembiTrayItem"}) EnableCommandItem(name, &TFormRaveloMain::PopQuembiClick);
}

void TFormRaveloMain::PopQuembiClick() {
  // An argument list, never a shell: the language is passed as it stands. Without a receiver
  // (no display) the companion works alone.
  std::vector<std::string> command{GetAppSubFolder("Quembi") + "Quembi", ProgramSettings.Lingua};
  // The window number goes last and only when it is not zero, so the companion gets either one
  // argument or two.
  if (HandBack && HandBack->Window()) command.push_back(std::to_string(HandBack->Window()));
  int error = 0;
  // A result of 0 means the process did not start, and error then holds the system's reason for
  // the message.
  if (platform::StartProcess(command, error) == 0)
    ShowSystemError(this, "Error executing command", command.front(), error);
}

void TFormRaveloMain::PopAggiungiFileClick() {
  const QStringList files = OpenFileNames(TDialogPurpose::OpenPictures, this, QString(), QtFileDialogFilter(ImageFileFilter()));
  if (files.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  AddImageFiles(paths);
}

// Each file has its own try, so one that fails does not stop those after it. Failures gather one
// line per file and are shown in a single message at the end. With HighestIndex at 7 and the
// second of three files failing, the first becomes 8, the third 9.
void TFormRaveloMain::AddImageFiles(const std::vector<std::string>& paths) {
  std::string failed;
  for (const std::string& path : paths) try {
      AddImageFile(path);
    } catch (const std::exception& e) {
      failed += TranslateFormat("Messages.ErroreAggiuntaFile", "Impossibile aggiungere il file {0}: {1}",
                                {path, e.what()}) +
                "\n";
    }
  // Runs before the message, so the files that did get in are listed while the user reads about
  // the others.
  RefreshCatalogView();
  if (!failed.empty()) ShowAppError(failed);
}

// Throws on failure and leaves the reporting to AddImageFiles.
void TFormRaveloMain::AddImageFile(const std::string& path) {
  // The extension alone decides, in either case: ".png" and ".PNG" both keep the picture as a PNG
  // object, and everything else is turned into a bitmap first.
  if (UpperCase(std::filesystem::path(path).extension().string()) == ".PNG") {
    auto png = std::make_unique<TPngPicture>();
    png->LoadFromFile(path);
    StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), std::move(png), HighestIndex + 1,
                    false, true, 0, 0);
  } else {
    StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), LoadImageAsBitmap(path),
                 HighestIndex + 1, false, true, 0, 0);
  }
  // Reached only when storing did not throw, so a failed file uses up no number and the next one
  // takes it.
  ++HighestIndex;
}

void TFormRaveloMain::AddClipboardImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // A clipboard without a picture is no error: the command simply does nothing, as with the null
  // image below.
  if (!data || !data->hasImage()) return;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return;
  try {
    // The 32-bit format without alpha gives the store one pixel layout, whatever the clipboard
    // held.
    StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), image.convertToFormat(QImage::Format_RGB32),
                 HighestIndex + 1, false, true, 0, 0);
    ++HighestIndex;
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
  RefreshCatalogView();
}

// While the list is not empty a retry is already due, so only the number that makes its size 1
// starts a round. If 5 arrives during a job it sets the timer; 6 then just joins the list, and
// both are stored by the same retry.
void TFormRaveloMain::ExtraScreenshotReceived(std::int64_t number) {
  PendingHandBacks.push_back(number);
  // With numbers already waiting, their retry takes this one along.
  if (PendingHandBacks.size() == 1) StorePendingHandBacks();
}

void TFormRaveloMain::StorePendingHandBacks() {
  if (!CaptureAllowed) {
    // A job reads the live catalog: the pages wait for it to end.
    QTimer::singleShot(kPendingHandBackRetryMs, this, [this] { StorePendingHandBacks(); });
    return;
  }
  // The list is emptied before the loop. A number arriving while these are stored then starts its
  // own round and cannot change the vector being walked.
  const std::vector<std::int64_t> numbers = std::exchange(PendingHandBacks, {});
  for (std::int64_t number : numbers) StoreHandBack(number);
}

// Stores one page and uses up its file. A missing file is passed over silently, while a refused
// one is thrown into the same catch as a decoding or storing error, so both end in one message.
void TFormRaveloMain::StoreHandBack(std::int64_t number) {
  std::string bytes;
  const platform::HandBackRead read = platform::ReadHandBackFile(number, bytes, platform::kMaxHandBackFileBytes);
  if (read == platform::HandBackRead::kMissing) return;
  const std::string name = platform::HandBackFileName(number);
  try {
    if (read == platform::HandBackRead::kRefused)
      throw EInvalidGraphic(Translate("Messages.HandBackRifiutato", "Il file non è un file ordinario del programma."));
    const QImage image = BmpToImage(DecodeBmp(bytes));
    const int n = HighestIndex + 1;
    StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), image, n, false, true, 0, 0);
    // Raised only once the page is stored; a throw before this leaves the number free for the next
    // capture.
    HighestIndex = n;
    platform::RemoveHandBackFile(number);
    // Comes after the store and the new HighestIndex, because the command is given the number and
    // table of a capture that must already exist.
    RunPostCaptureCommand(n, ProgramSettings.EvtCatturaBrowser, *DC->TblScreens);
    RefreshCatalogView();
  } catch (const std::exception& e) {
    // The file goes on failure too, so a page that cannot be added is reported once and not tried
    // again.
    platform::RemoveHandBackFile(number);
    ShowAppError(TranslateFormat("Messages.ErroreHandBack", "Impossibile aggiungere la pagina web {0}: {1}",
                                 {name, e.what()}));
  }
}

}  // namespace ravelo
