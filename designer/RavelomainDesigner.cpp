// The annotation layer commands of the main window.
#include <QToolButton>

#include "catalog/Percorsi.h"
#include "catalog/Ravelomain.h"
#include "designer/Schemarender.h"
#include "foundation/Support/Supportfiles.h"

namespace ravelo {

void TFormRaveloMain::DrawViewerLayer(int n, TRawBMP& bitmap) {
  if (!BtnMostraDesign->isChecked()) return;
  const std::string layer = DescriptorFile(n);
  if (!FileExists(layer)) return;
  try {
    bitmap.CopyFromImage(RenderSchemaOverImage(layer, &bitmap)->MemoryImage());
  } catch (const std::exception& e) {
    qWarning("The layer of capture %d cannot be shown: %s", n, e.what());
  }
}

}  // namespace ravelo
