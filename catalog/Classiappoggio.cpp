/*
 * Fills the small records from their sources: a strip entry from its thumbnail file, a summary
 * from a table, an edited text from its lines and font.
 */
#include "catalog/Classiappoggio.h"

#include <exception>

#include "catalog/CatalogStore.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"

namespace ravelo {

TScreenshot::TScreenshot(int imgIndex, std::string thumbnailPath, TDateTime date, bool selected)
    : Date(date), ThumbnailPath(std::move(thumbnailPath)), Selected(selected), ImgIndex(imgIndex) {
  // Tests the member, as the parameter was moved from; a missing file leaves Thumbnail null
  // without a log entry.
  if (!FileExists(ThumbnailPath)) return;
  try {
    Thumbnail = LoadBmpFile(ThumbnailPath);
  } catch (const std::exception&) {
    // A damaged thumbnail shows as none; the thumbnail job writes it again.
    LogCurrentException("Reading the thumbnail " + ThumbnailPath);
  }
}

std::unique_ptr<TScreensSummary> CreateScreensSummary(TDataSet& table) {
  return std::make_unique<TScreensSummary>(CatalogStore(table).Summary());
}

TTestoModificato::TTestoModificato(const TStringList& lines, const QFont& font)
    : Lines(std::vector<std::string>(lines.Texts())), Font(font) {}

}  // namespace ravelo
