// What the main window lends the controllers of its command groups.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "designer/DesignerController.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Drawer.h"
#include "output/ExportController.h"
#include "output/MailController.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

std::string TFormRaveloMain::CaptureTitle() const { return EditS_Titolo->text().toStdString(); }

bool TFormRaveloMain::LayersShown() const { return BtnMostraDesign->isChecked(); }

int TFormRaveloMain::CurrentCapture() const { return catalogView_->CurrentIndex; }

TRawBMP* TFormRaveloMain::Picture() const { return catalogView_->Picture(); }

TRawIMG* TFormRaveloMain::Viewer() const { return catalogView_->Viewer(); }

// The caller gives up ownership of the bitmap here: the pointer is moved straight on and nothing
// of it stays in this class.
void TFormRaveloMain::SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) {
  catalogView_->SetViewerBitmap(std::move(bitmap));
}

void TFormRaveloMain::ApplyZoom() { catalogView_->ApplyZoom(); }

bool TFormRaveloMain::LoadViewerImage(int n) { return catalogView_->LoadViewerImage(n); }

std::string TFormRaveloMain::PrepareViewerImage(const std::string& path, QImage* shown) {
  return catalogView_->PrepareViewerImage(path, shown);
}

void TFormRaveloMain::RefreshCatalogView() { catalogView_->RefreshCatalogView(); }

// Takes down a capture note before the new capture is shown. The status bar gets its covered text
// back only if it still shows the note, so a message written since by other code is left alone.
void TFormRaveloMain::ShowNewCapture(int n) {
  // A note on the capture before, such as one cancelled, no longer tells of the last one.
  if (!captureNote_.isEmpty() && StatusMessage->text() == captureNote_) StatusMessage->setText(captureNoteCovered_);
  // Cleared only after the comparison above, and even when the text was not put back, so a stale
  // note cannot match later.
  captureNote_.clear();
  catalogView_->ShowNewCapture(n);
}

void TFormRaveloMain::ShowCaptureNote(const QString& text) {
  // Notes do not stack. With "Ready" in the status bar, note A saves "Ready"; a note B straight
  // after finds A still showing and keeps "Ready" rather than saving A.
  if (captureNote_.isEmpty() || StatusMessage->text() != captureNote_) captureNoteCovered_ = StatusMessage->text();
  captureNote_ = text;
  StatusMessage->setText(text);
}

void TFormRaveloMain::ReloadViewerImage(int n) {
  LoadViewerImage(n);
  // The backup has to follow the load, and is skipped while there is no paint engine.
  if (PaintEngine) PaintEngine->SaveBackup();
}

void TFormRaveloMain::RebuildReportMenus() {
  designer_->BuildReportEditMenu();
  export_->BuildPdfExportMenus();
  mail_->FillMailReportMenu();
}

// Returns true when the caller may go on: either nothing was modified or the user answered yes.
// Any other answer leaves the flag set.
bool TFormRaveloMain::ConfirmDiscardEdits() {
  if (!ImageModified) return true;
  if (AskYesNo(Translate("Messages.AnnullaModifiche", "Questa operazione annullerà tutte le modifiche all'immagine "
                                                      "corrente. Continuare comunque?"),
               Translate("Messages.TtlAnnullaModifiche", "Annulla modifiche")) != kIdYes)
    return false;
  // Only the flag is dropped, so a second call does not ask again; the picture itself is not
  // touched here.
  ImageModified = false;
  return true;
}

}  // namespace ravelo
