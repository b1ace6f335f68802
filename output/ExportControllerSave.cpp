// Saving the picture on display, as edited, over its capture or under another name, and
// copying it to the clipboard.
#include "output/ExportController.h"

#include <QFileDialog>
#include <QToolButton>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "controls/ButtonEdit.h"
#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Conversioni.h"
#include "imaging/Drawer.h"
#include "imaging/Rawbmp.h"
#include "tables/Fields.h"
#include "tables/Zormemtable.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Writes picture as the format extension (upper case, with its dot) names; false on failure.
bool WritePicture(const QImage& picture, const std::string& file, const std::string& extension) {
  if (extension == ".JPG" || extension == ".JPEG") return BitmapToJpegFileEx(picture, file, 100);
  if (extension == ".PNG") return BitmapToPngFileEx(picture, file, 9);
  return BitmapToBmpFile(picture, file);
}

// The save dialog's file types and the extension each gives a name typed without one.
const std::pair<const char*, const char*> kSaveTypes[] = {
    {"Bitmaps (*.bmp)", "BMP"}, {"Portable Network Graphics (*.png)", "PNG"}, {"Jpeg Image (*.jpg *.jpeg)", "JPG"}};

}  // namespace

void TExportController::CreateSaveCommands() {
  const std::pair<TMenuItem*, void (TExportController::*)()> items[] = {
      {items_.PopItemSalva, &TExportController::PopSalvaClick},
      {items_.PopSalvaSalva, &TExportController::PopSalvaClick},
      {items_.PopItemSalvaConNome, &TExportController::PopSalvaNomeClick},
      {items_.PopSalvaConNome, &TExportController::PopSalvaNomeClick},
      {items_.PopImgSalvaConNome, &TExportController::PopSalvaNomeClick},
      {items_.PopItemClipboard, &TExportController::CopyImageToClipboard},
      {items_.PopImgCopia, &TExportController::CopyImageToClipboard}};
  for (const auto& [item, command] : items)
    if (item) {
      item->OnClick = [this, command = command](QAction*) { (this->*command)(); };
      item->setEnabled(true);
    }
  connect(BtnSalva, &QToolButton::clicked, this, &TExportController::PopSalvaClick);
  connect(BtnClipboard, &QToolButton::clicked, this, &TExportController::CopyImageToClipboard);
  BtnSalva->setEnabled(true);
  BtnClipboard->setEnabled(true);
}

bool TExportController::SaveImageByExtension(const std::string& file, bool* copiedStored) {
  if (copiedStored) *copiedStored = false;
  if (!host_.Picture()) return false;
  std::string extension = UpperCase(ExtractFileExt(file));
  if (extension.empty()) extension = ".BMP";
  const std::string stored = CatalogStore::Live().Path();
  // A BMP capture has no transparency to keep, and its file is no PNG.
  if (extension == ".PNG" && UpperCase(ExtractFileExt(stored)) == ".PNG" && AskKeepPngAlpha("PNG")) {
    const bool copied = CopyFileAtomically(stored, file);
    if (copiedStored) *copiedStored = copied;
    if (copied) return true;
  } else if (WritePicture(host_.Picture()->MemoryImage(), file, extension)) {
    return true;
  }
  ShowErrorMessage(FileErrorText("Cannot create file", file, errno), Translate("Messages.TtlErrore", "Errore"));
  return false;
}

void TExportController::PopSalvaClick() {
  // An untouched picture is the stored file already; writing it again could only lose what
  // the file holds beyond the picture on display (a PNG's transparency).
  if (!host_.Picture() || !state_.ImageModified ||
      !CatalogStore::Live().LocateWithMetadata(host_.CurrentCapture()))
    return;
  const std::string path = CatalogStore::Live().Path();
  bool keptStored = false;
  if (!SaveImageByExtension(path, &keptStored)) return;
  state_.ImageModified = false;
  if (keptStored) return;  // the file, its size and its thumbnail are as they were
  const QImage picture = host_.Picture()->MemoryImage();
  CatalogStore live = CatalogStore::Live();
  if (live.Width() != picture.width() || live.Height() != picture.height()) {
    live.SetSize(picture.width(), picture.height());
    host_.SaveCatalog();
  }
  try {
    MakeThumbnail(picture, host_.CurrentCapture(), true);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
  host_.RefreshCatalogView();
}

void TExportController::PopSalvaNomeClick() {
  if (!host_.Picture()) return;
  QFileDialog dialog(host_.HostWidget());
  dialog.setObjectName("DialogSalvaImmagine");
  StartInDialogFolder(dialog, TDialogPurpose::SavePicture);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters{QString::fromStdString(Translate("Messages.TutteLeImmagini", "Tutte le immagini")) +
                      QStringLiteral(" (*.bmp *.png *.jpg *.jpeg)")};
  for (const auto& [filter, ext] : kSaveTypes) filters << QString::fromUtf8(filter);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QStringLiteral("BMP"));
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
    const qsizetype type = filters.indexOf(filter);
    dialog.setDefaultSuffix(QString::fromUtf8(type < 1 ? "BMP" : kSaveTypes[type - 1].second));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveImageByExtension(dialog.selectedFiles().front().toStdString());
}

void TExportController::CopyImageToClipboard() {
  if (host_.Picture()) CopyBitmapToClipboard(*host_.Picture());
}

}  // namespace ravelo
