// The annotation layer commands of the main window.
#include <QToolButton>

#include "catalog/Percorsi.h"
#include "catalog/Ravelomain.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "designer/Schemarender.h"
#include "foundation/Support/Supportfiles.h"

namespace ravelo {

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

}  // namespace ravelo
