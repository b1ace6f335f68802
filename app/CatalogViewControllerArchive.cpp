// The catalog view's archive commands: the whole catalog saved to an archive file and read back.

#include <QFileDialog>
#include <QScrollBar>

#include "app/CatalogViewController.h"
#include "catalog/Capturerepair.h"
#include "catalog/Percorsi.h"
#include "catalog/Previewthread.h"
#include "catalog/Stripthumbnails.h"
#include "catalog/Zipperthread.h"
#include "controls/ButtonEdit.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// The archive file the user picks; empty when cancelled.
std::string AskArchiveFile(QWidget* owner, const char* name, bool save) {
  QFileDialog dialog(owner);
  dialog.setObjectName(name);
  StartInDialogFolder(dialog, TDialogPurpose::Archive);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFileFilter(QString::fromStdString(Translate("Messages.FileRVL", "File RVL") + " (*.rvl)|*.RVL|" +
                                                           Translate("Messages.FileQualunque", "Tutti i file") +
                                                           " (*.*)|*")));
  dialog.setDefaultSuffix(QStringLiteral("RVL"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void TCatalogViewController::BtnSalvaCattureClick() {
  const std::string file = AskArchiveFile(host_.HostWidget(), "DialogSalvaFile", true);
  if (!file.empty()) SaveCatalogArchive(file);
}

void TCatalogViewController::BtnCaricaCattureClick() {
  if (AskYesNo(TranslateFormat("Messages.ConfermaCaricamento",
                               "Il catalogo dell'archivio sostituir\xC3\xA0 quello attuale. Le catture che l'archivio "
                               "non contiene, o contiene con altri dati sotto lo stesso nome, saranno spostate in {0}: "
                               "nessun file verr\xC3\xA0 cancellato. Continuare?",
                               {ScreensFolder() + kRecoveredFolder}),
               Translate("Messages.TtlConferma", "Conferma")) != kIdYes)
    return;
  const std::string file = AskArchiveFile(host_.HostWidget(), "DialogApriFile", false);
  if (file.empty()) return;
  // No thumbnail of the catalog being replaced is written among the restored files.
  thumbnailMaker_->ForgetAll();
  LoadCatalogArchive(
      file, [this] { ShowRestoredCatalog(); }, [this] { return host_.ExitAsked(); }, host_.HostWidget());
  // A restore stopped or refused before its files moved in left the captures and their
  // thumbnails as they were.
  if (ExtractionMovingIn(ScreensFolder())) MakeRestoredThumbnails();
}

void TCatalogViewController::ReloadCatalogAfterArchive() {
  ShowRestoredCatalog();
  MakeRestoredThumbnails();
}

void TCatalogViewController::ShowRestoredCatalog() {
  thumbnailMaker_->ForgetAll();
  // The capture on display and its metadata belong to the catalog that was replaced.
  ShowInPlaceOfDeleted(-1);
  ZoomPercent = 100;
  FirstVisibleIndex = 0;
  {
    const QSignalBlocker quiet(ScrollAnteprime);
    ScrollAnteprime->setValue(0);
  }
  // The restore's thumbnail job makes every thumbnail of a catalog that moved in: the strip
  // makes none of its own before it, which would hold the window and its box for seconds.
  restoredThumbnailsPending_ = ExtractionMovingIn(ScreensFolder());
  // Called also as the restore's job ends, which no longer touches the catalog.
  if (state_.CaptureAllowed) RebuildCatalogView(false);
}

void TCatalogViewController::MakeRestoredThumbnails() {
  // After an exit the user asked for, the thumbnails are made as the next start shows their
  // captures.
  if (!host_.ExitAsked())
    RegenerateThumbnails(true, false, state_.CaptureAllowed, [this](int n) { ShowStripThumbnail(n); });
  restoredThumbnailsPending_ = false;
  RefreshCatalogView();
  DropFinishedExtraction(ScreensFolder());  // the restored catalog is loaded, its thumbnails made
}

}  // namespace ravelo
