// The annotation layer commands of the main window.
#include <QMenu>
#include <QToolButton>

#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "app/Ravelomain.h"
#include "designer/Pdfdesigner.h"
#include "designer/Schemarender.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Drawer.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "ui/Support/Supportform.h"

namespace ravelo {

// The overlay is emptied before any test, so each early return and a failed render leave the
// picture bare instead of keeping the layer of the capture drawn before. The layer is rendered at
// the bitmap's own width and height, which keeps it in register with the picture.
void TFormRaveloMain::DrawViewerLayer(int n, TRawBMP& bitmap) {
  // The layer is shown over the picture, never drawn into it: edits and saves keep it apart,
  // in its own file.
  Immagine->SetOverlay({});
  if (!BtnMostraDesign->isChecked()) return;
  const std::string layer = DescriptorFile(n);
  if (!FileExists(layer)) return;
  try {
    Immagine->SetOverlay(RenderSchemaLayer(layer, QSize(bitmap.Width(), bitmap.Height())));
  } catch (const std::exception& e) {
    qWarning("The layer of capture %d cannot be shown: %s", n, e.what());
  }
}

// Runs after CreateComponents, because BtnModifica and PopModificaReport are used without a null
// test. The two items are found by object name, so renaming them in the form code would silently
// leave them without a command.
void TFormRaveloMain::CreateDesignerCommands() {
  connect(BtnModifica, &QToolButton::clicked, this, &TFormRaveloMain::EditCaptureLayer);
  BtnModifica->setEnabled(true);
  if (auto* item = findChild<TMenuItem*>("PopModificaElementi")) {
    item->OnClick = [this](QAction*) { EditCaptureLayer(); };
    item->setEnabled(true);
  }
  if (auto* item = findChild<TMenuItem*>("PopCreaReport")) {
    item->OnClick = [this](QAction*) { EditReportTemplate({}); };
    item->setEnabled(true);
  }
  PopModificaReport->menuAction()->setEnabled(true);
  BuildReportEditMenu();
}

void TFormRaveloMain::BuildReportEditMenu() {
  FillMenuFromFiles(PopModificaReport, ReportTemplateFile("*"), 0, [this](QAction* item) {
    const std::string name = item->data().toString().toStdString();
    if (IsPlainTemplateName(name)) EditReportTemplate(ReportTemplateFile(name));
  });
  // The click handler reads the template name from the item's data, so the text is copied there
  // once the fill has made the items.
  for (QAction* item : PopModificaReport->actions()) item->setData(item->text());
}

void TFormRaveloMain::EditReportTemplate(const std::string& path) {
  TFormPdfDesigner* designer = nullptr;
  try {
    designer = new TFormPdfDesigner([this] { RebuildReportMenus(); }, this);
  } catch (const std::exception& e) {
    ReportFormCreationError(e, "TFormPdfDesigner");
    return;
  }
  // The designer frees itself when it closes.
  designer->ShowDesigner(path);
}

void TFormRaveloMain::EditCaptureLayer() {
  // A negative index stands for no capture. The question about unsaved edits comes before anything
  // is opened, since the picture is loaded again at the end.
  if (CurrentIndex < 0 || !ConfirmDiscardEdits()) return;
  if (!LocateScreensRow(*DC->TblScreens, *DC->TblExtra, CurrentIndex)) return;
  // The index is copied so that the layer's path and the final reload refer to the same capture,
  // even if CurrentIndex changes meanwhile.
  const int n = CurrentIndex;
  const std::string picture = PrepareViewerImage(DC->TblScreens->FieldByName("Path")->AsString());
  const std::string layer = DescriptorFile(n);
  ForceDirectories(ExtractFilePath(layer));
  TFormScreenshotDesigner* designer = nullptr;
  try {
    designer = new TFormScreenshotDesigner(picture, [this] { BuildTemplateMenus(); }, this);
  } catch (const std::exception& e) {
    ReportFormCreationError(e, "TFormScreenshotDesigner");
    return;
  }
  // The designer frees itself when it closes.
  designer->ShowDesigner(layer);
  LoadViewerImage(n);
  if (PaintEngine) PaintEngine->SaveBackup();
}

}  // namespace ravelo
