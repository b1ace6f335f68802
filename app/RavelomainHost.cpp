// What the main window lends the controllers of its command groups.
#include <QToolButton>

#include "app/Ravelomain.h"
#include "imaging/Drawer.h"

namespace ravelo {

bool TFormRaveloMain::LayersShown() const { return BtnMostraDesign->isChecked(); }

void TFormRaveloMain::ReloadViewerImage(int n) {
  LoadViewerImage(n);
  if (PaintEngine) PaintEngine->SaveBackup();
}

void TFormRaveloMain::TemplatesChanged() { BuildTemplateMenus(); }

void TFormRaveloMain::ReportTemplatesChanged() { RebuildReportMenus(); }

}  // namespace ravelo
