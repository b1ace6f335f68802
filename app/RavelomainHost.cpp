// What the main window lends the controllers of its command groups.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/Ravelomain.h"
#include "capture/CaptureController.h"
#include "catalog/CatalogViewController.h"
#include "catalog/Effettibatch.h"
#include "catalog/ImageEditController.h"
#include "catalog/Percorsi.h"
#include "catalog/Previewthread.h"
#include "designer/DesignerController.h"
#include "designer/Schemarender.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Drawer.h"
#include "imaging/Rawimg.h"
#include "output/ExportController.h"
#include "output/Funzioniesportazione.h"
#include "output/MailController.h"
#include "output/Sceltaschemanomefile.h"
#include "tables/Zormemtable.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

std::string TFormRaveloMain::CaptureTitle() const { return EditS_Titolo->text().toStdString(); }

bool TFormRaveloMain::LayersShown() const { return BtnMostraDesign->isChecked(); }

void TFormRaveloMain::ShowStatusText(const std::string& text) { StatusMessage->setText(QString::fromStdString(text)); }

int TFormRaveloMain::CurrentCapture() const { return catalogView_->CurrentIndex; }

const TRawBMP* TFormRaveloMain::Picture() const { return catalogView_->Picture(); }

TRawBMP* TFormRaveloMain::EditedPicture() { return catalogView_->Picture(); }

TRawIMG* TFormRaveloMain::Viewer() const { return catalogView_->Viewer(); }

void TFormRaveloMain::SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) {
  catalogView_->SetViewerBitmap(std::move(bitmap));
}

void TFormRaveloMain::ApplyZoom() { catalogView_->ApplyZoom(); }

bool TFormRaveloMain::LoadViewerImage(int n) { return catalogView_->LoadViewerImage(n); }

std::string TFormRaveloMain::PrepareViewerImage(const std::string& path) {
  return catalogView_->PrepareViewerImage(path);
}

void TFormRaveloMain::RefreshCatalogView() { catalogView_->RefreshCatalogView(); }

void TFormRaveloMain::ShowNewCapture(int n) { catalogView_->ShowNewCapture(n); }

void TFormRaveloMain::RegenerateThumbnails(bool force, bool autoClose) {
  ravelo::RegenerateThumbnails(force, autoClose, CaptureAllowed);
}

void TFormRaveloMain::DrawCaptureLayer(int n, TRawBMP& picture) { designer_->DrawViewerLayer(n, picture); }

bool TFormRaveloMain::CaptureLayerHoldsObjects(int n) const { return SchemaFileHoldsObjects(DescriptorFile(n)); }

void TFormRaveloMain::CopyCaptureToClipboard() { export_->CopyImageToClipboard(); }

void TFormRaveloMain::AddClipboardCapture() { capture_->AddClipboardImage(); }

void TFormRaveloMain::ReloadViewerImage(int n) {
  LoadViewerImage(n);
  if (PaintEngine) PaintEngine->SaveBackup();
}

void TFormRaveloMain::TemplatesChanged() { imageEdit_->BuildTemplateMenus(); }

void TFormRaveloMain::ReportTemplatesChanged() { RebuildReportMenus(); }

void TFormRaveloMain::RebuildReportMenus() {
  designer_->BuildReportEditMenu();
  export_->BuildPdfExportMenus();
  mail_->FillMailReportMenu();
}

bool TFormRaveloMain::ConfirmDiscardEdits() {
  if (!ImageModified) return true;
  if (AskYesNo(Translate("Messages.AnnullaModifiche", "Questa operazione annullerà tutte le modifiche all'immagine "
                                                      "corrente. Continuare comunque?"),
               Translate("Messages.TtlAnnullaModifiche", "Annulla modifiche")) != kIdYes)
    return false;
  ImageModified = false;
  return true;
}

std::string TFormRaveloMain::AskExportNameScheme() { return AskNameScheme(); }

void TFormRaveloMain::LendExportTo(TEffettiBatchThread& job) {
  job.PrepareImage = [](const std::string& path, TzorMemTable& screens, bool withLayer,
                        std::vector<std::string>& failures) {
    return PrepareImageForExport(path, screens, withLayer, false, &failures);
  };
  job.ExportName = ExportFileName;
}

}  // namespace ravelo
