#pragma once

#include <string>

#include "catalog/WindowHost.h"

class QMenu;
class QToolButton;

namespace ravelo {

class TMenuItem;
class TRawBMP;

// The window's components the designer commands own: the viewer's "Modifica" button, the
// menu of report templates to edit, and the items "Modifica elementi" and "Crea report PDF".
struct TDesignerParts {
  QToolButton* BtnModifica;
  QMenu* PopModificaReport;
  TMenuItem *PopModificaElementi, *PopCreaReport;
};

// The main window's annotation layer commands: the layer over the viewer, the screenshot
// designer for the capture on display and the PDF report designer.
class TDesignerController : public TWindowController {
  Q_OBJECT

 public:
  TDesignerController(TWindowHost& host, const TDesignerParts& parts);

  // Shows the annotation layer of capture n over the viewer's picture (bitmap, which it does
  // not change) while the layers are shown.
  void DrawViewerLayer(int n, TRawBMP& bitmap);
  // Connects and enables the designer's button and menu items.
  void CreateDesignerCommands();
  // Opens the current capture's layer in the screenshot designer, then shows the capture again.
  void EditCaptureLayer();
  // Opens a PDF report template in its designer; an empty path starts a new template.
  void EditReportTemplate(const std::string& path);
  // Lists the report templates under "Modifica report PDF".
  void BuildReportEditMenu();

 signals:
  // The user's capture templates, or report templates, were saved: their menus are built anew.
  void CaptureTemplatesChanged();
  void ReportTemplatesChanged();
  // The designer of capture n's layer closed: the capture is shown again from its files.
  void CaptureLayerEdited(int n);

 private:
  QToolButton* BtnModifica;
  QMenu* PopModificaReport;
  TMenuItem *PopModificaElementi, *PopCreaReport;
};

}  // namespace ravelo
