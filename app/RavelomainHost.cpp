// What the main window lends the controllers of its command groups.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/Ravelomain.h"
#include "designer/DesignerController.h"
#include "imaging/Drawer.h"
#include "output/ExportController.h"
#include "output/MailController.h"

namespace ravelo {

std::string TFormRaveloMain::CaptureTitle() const { return EditS_Titolo->text().toStdString(); }

bool TFormRaveloMain::LayersShown() const { return BtnMostraDesign->isChecked(); }

void TFormRaveloMain::ShowStatusText(const std::string& text) { StatusMessage->setText(QString::fromStdString(text)); }

void TFormRaveloMain::ReloadViewerImage(int n) {
  LoadViewerImage(n);
  if (PaintEngine) PaintEngine->SaveBackup();
}

void TFormRaveloMain::TemplatesChanged() { BuildTemplateMenus(); }

void TFormRaveloMain::ReportTemplatesChanged() { RebuildReportMenus(); }

void TFormRaveloMain::RebuildReportMenus() {
  designer_->BuildReportEditMenu();
  export_->BuildPdfExportMenus();
  mail_->FillMailReportMenu();
}

}  // namespace ravelo
