// The annotation layer commands of the main window.
#include "designer/DesignerController.h"

#include <QMenu>
#include <QToolButton>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "designer/Pdfdesigner.h"
#include "designer/Schemarender.h"
#include "designer/Screenshotdesigner.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "ui/Support/Supportform.h"

namespace ravelo {

TDesignerController::TDesignerController(TWindowHost& host, const TDesignerParts& parts)
    : TWindowController(host), BtnModifica(parts.BtnModifica), PopModificaReport(parts.PopModificaReport),
      PopModificaElementi(parts.PopModificaElementi),
      PopCreaReport(parts.PopCreaReport) {}

void TDesignerController::DrawViewerLayer(int n, TRawBMP& bitmap) {
  // The layer is shown over the picture, never drawn into it: edits and saves keep it apart,
  // in its own file.
  TRawIMG* Immagine = host_.Viewer();
  // Clearing comes first, so that each early return below, and a failed rendering, leaves no
  // overlay of the capture shown before.
  Immagine->SetOverlay({});
  if (!host_.LayersShown()) return;
  const std::string layer = DescriptorFile(n);
  if (!FileExists(layer)) return;
  try {
    Immagine->SetOverlay(RenderSchemaLayer(layer, QSize(bitmap.Width(), bitmap.Height())));
  } catch (const std::exception&) {
    // A layer that cannot be rendered is only logged; the picture stays on display without it.
    LogCurrentException("Showing the layer of capture " + std::to_string(n));
  }
}

void TDesignerController::CreateDesignerCommands() {
  // Call this method once: a second connect() would run EditCaptureLayer() twice for each click.
  connect(BtnModifica, &QToolButton::clicked, this, &TDesignerController::EditCaptureLayer);
  BtnModifica->setEnabled(true);
  PopModificaElementi->OnClick = [this](QAction*) { EditCaptureLayer(); };
  PopModificaElementi->setEnabled(true);
  // The empty path makes the designer start a new template.
  PopCreaReport->OnClick = [this](QAction*) { EditReportTemplate({}); };
  PopCreaReport->setEnabled(true);
  PopModificaReport->menuAction()->setEnabled(true);
  BuildReportEditMenu();
}

void TDesignerController::BuildReportEditMenu() {
  FillMenuFromFiles(PopModificaReport, ReportTemplateFile("*"), 0, [this](QAction* item) {
    const std::string name = item->data().toString().toStdString();
    // The name becomes part of a file path, so one that is not a plain template name is ignored.
    if (IsPlainTemplateName(name)) EditReportTemplate(ReportTemplateFile(name));
  });
  // The click handler above takes the name from the item's data, so this must run after the menu
  // is filled and again whenever it is rebuilt.
  for (QAction* item : PopModificaReport->actions()) item->setData(item->text());
}

void TDesignerController::EditReportTemplate(const std::string& path) {
  TFormPdfDesigner* designer = nullptr;
  try {
    // Only the construction is guarded: when it throws there is no designer to show, and the error
    // is reported instead.
    designer = new TFormPdfDesigner([this] { emit ReportTemplatesChanged(); }, host_.HostWidget());
  } catch (const std::exception& e) {
    ReportFormCreationError(e, "TFormPdfDesigner");
    return;
  }
  // The designer frees itself when it closes.
  designer->ShowDesigner(path);
}

void TDesignerController::EditCaptureLayer() {
  // The user is asked about unsaved edits only when a capture is on display; declining leaves
  // everything as it was.
  if (host_.CurrentCapture() < 0 || !host_.ConfirmDiscardEdits()) return;
  CatalogStore live = CatalogStore::Live();
  if (!live.LocateWithMetadata(host_.CurrentCapture())) return;
  // The number is fixed here, so that the layer's path and the signal at the end name the same
  // capture, whatever the host shows by then.
  const int n = host_.CurrentCapture();
  const std::string picture = host_.PrepareViewerImage(live.Path(), nullptr);
  const std::string layer = DescriptorFile(n);
  // The layer may be the first one in its folder, so the folder is made before the designer gets
  // the path.
  ForceDirectories(ExtractFilePath(layer));
  TFormScreenshotDesigner* designer = nullptr;
  try {
    designer = new TFormScreenshotDesigner(picture, [this] { emit CaptureTemplatesChanged(); }, host_.HostWidget());
  } catch (const std::exception& e) {
    ReportFormCreationError(e, "TFormScreenshotDesigner");
    return;
  }
  // The designer frees itself when it closes.
  designer->ShowDesigner(layer);
  // The designer may have freed itself by now, so nothing after ShowDesigner() may use the
  // pointer.
  emit CaptureLayerEdited(n);
}

}  // namespace ravelo
