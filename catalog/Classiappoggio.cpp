#include "catalog/Classiappoggio.h"

#include <algorithm>
#include <exception>

#include "tables/DataSet.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"

namespace ravelo {

TScreenshot::TScreenshot(int imgIndex, std::string thumbnailPath, TDateTime date, bool selected)
    : Date(date), ThumbnailPath(std::move(thumbnailPath)), Selected(selected), ImgIndex(imgIndex) {
  if (!FileExists(ThumbnailPath)) return;
  try {
    Thumbnail = LoadBmpFile(ThumbnailPath);
  } catch (const std::exception&) {
    // A damaged thumbnail shows as none; the thumbnail job writes it again.
  }
}

std::unique_ptr<TScreensSummary> CreateScreensSummary(TDataSet& table) {
  auto summary = std::make_unique<TScreensSummary>();
  summary->RecordCount = table.RecordCount();
  FillScreensSummary(table, *summary);
  return summary;
}

void FillScreensSummary(TDataSet& table, TScreensSummary& summary) {
  summary.SelectedCount = 0;
  TField* selected = table.FieldByName("Selected");
  TField* width = table.FieldByName("Width");
  TField* height = table.FieldByName("Height");
  TField* index = table.FieldByName("ImgIndex");
  for (table.First(); !table.Eof(); table.Next()) {
    if (!selected->AsBoolean()) continue;
    ++summary.SelectedCount;
    summary.MaxWidth = std::max(summary.MaxWidth, width->AsInteger());
    summary.MaxHeight = std::max(summary.MaxHeight, height->AsInteger());
    summary.MaxImgIndex = std::max(summary.MaxImgIndex, index->AsInteger());
  }
}

TTestoModificato::TTestoModificato(const TStringList& lines, const QFont& font)
    : Lines(std::vector<std::string>(lines.Texts())), Font(font) {}

}  // namespace ravelo
