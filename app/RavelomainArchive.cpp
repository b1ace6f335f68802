// The main window's catalog archive commands and its update indicator.

#include <QFileDialog>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

#include "catalog/Percorsi.h"
#include "app/Ravelomain.h"
#include "catalog/VersionCheckerThread.h"
#include "catalog/Zipperthread.h"
#include "controls/ButtonEdit.h"
#include "controls/FlatPanel.h"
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
  // Only opening insists on a file that exists; saving may name a new one.
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFileFilter(QString::fromStdString(Translate("Messages.FileRVL", "File RVL") + " (*.rvl)|*.RVL|" +
                                                           Translate("Messages.FileQualunque", "Tutti i file") +
                                                           " (*.*)|*")));
  // A name typed without an extension gets this one.
  dialog.setDefaultSuffix(QStringLiteral("RVL"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void TFormRaveloMain::BtnSalvaCattureClick() {
  const std::string file = AskArchiveFile(this, "DialogSalvaFile", true);
  if (!file.empty()) SaveCatalogArchive(file);
}

void TFormRaveloMain::BtnCaricaCattureClick() {
  // The question comes before the file dialog, so whoever declines never sees the dialog. An
  // answer other than yes leaves the catalog as it is.
  if (AskYesNo(Translate("Messages.ConfermaCaricamento",
                         "Questa operazione sovrascriverà eventuali immagini già presenti. Continuare?"),
               Translate("Messages.TtlConferma", "Conferma")) != kIdYes)
    return;
  const std::string file = AskArchiveFile(this, "DialogApriFile", false);
  if (file.empty()) return;
  LoadCatalogArchive(file);
  // The viewer, the strip's position and the metadata tag still describe the former catalog at
  // this point, so they are reset once the load has returned.
  ReloadCatalogAfterArchive();
}

void TFormRaveloMain::ReloadCatalogAfterArchive() {
  // The capture on display and its metadata belong to the catalog that was replaced.
  ShowInPlaceOfDeleted(-1);
  ZoomPercent = 100;
  FirstVisibleIndex = 0;
  {
    // With its signals blocked the bar goes back to 0 without announcing a change, so no refresh
    // starts from here before the thumbnails below are made.
    const QSignalBlocker quiet(ScrollAnteprime);
    ScrollAnteprime->setValue(0);
  }
  // Forced, and ahead of the refresh: BuildThumbnailStrip gives each row its thumbnail file, which
  // has to belong to the restored catalog by then.
  RegenerateThumbnails(true, false);
  RefreshCatalogView();
  DropFinishedExtraction(ScreensFolder());  // the restored catalog is loaded, its thumbnails made
}

void TFormRaveloMain::OnAfterShow() {
  // The member keeps the check's object for as long as the window needs it; the answer arrives
  // through the callback.
  versionCheck_ = StartVersionCheck(this, [this](int result) { ShowVersionCheckResult(result); });
}

void TFormRaveloMain::ShowVersionCheckResult(int result) {
  // Kept before the test below, so the answer is remembered even when it gives the indicator
  // nothing to show.
  versionResult_ = result;
  TVersionIndicator indicator;
  // On false the indicator keeps its former colours, hint and label.
  if (!VersionIndicator(result, indicator)) return;
  const QString hint = QString::fromStdString(indicator.Hint);
  BtnAggiornamenti->setToolTip(hint);
  LblAggiornamenti->setToolTip(hint);
  BtnAggiornamenti->SetColors(indicator.Colour, LightenColor(indicator.Colour), DarkenColor(indicator.Colour));
  LblAggiornamenti->setText(QString::fromStdString(indicator.Label));
}

}  // namespace ravelo
