#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>

#include "foundation/DateTime.h"
#include "foundation/StringList.h"

// Small records that carry data between the catalog, the capture commands, the designer, the
// exports and the jobs.
namespace ravelo {

class TDataSet;

// One entry of the thumbnail strip: a capture with its thumbnail picture.
class TScreenshot {
 public:
  // Loads the thumbnail file when it exists and reads as a BMP; otherwise Thumbnail is empty.
  TScreenshot(int imgIndex, std::string thumbnailPath, TDateTime date, bool selected);

  QImage Thumbnail;
  TDateTime Date;
  std::string ThumbnailPath;
  bool Selected;
  std::int32_t ImgIndex;
};

// Counts over a catalog table: all rows, the selected ones, and the largest width, height and
// index among the selected rows (0 when none).
struct TScreensSummary {
  std::int32_t RecordCount = 0;
  std::int32_t SelectedCount = 0;
  std::int32_t MaxWidth = 0;
  std::int32_t MaxHeight = 0;
  std::int32_t MaxImgIndex = 0;
};

// A summary of a TblScreens-shaped table; the table is left past its last row.
std::unique_ptr<TScreensSummary> CreateScreensSummary(TDataSet& table);

// The settings of a timed or event-triggered capture series.
struct TImpostazioniCattura {
  bool Timed = false;
  std::int32_t Interval = 1000;  // milliseconds
  bool Mouse = false;
  // Window-message numbers of the chosen mouse events (513 to 522) followed by -1; empty when
  // none was chosen.
  std::vector<std::int32_t> MouseEvents;
  bool Keyboard = false;
  // 256 (key down) and/or 257 (key up) followed by -1; empty when none.
  std::vector<std::int32_t> KeyEvents;
  std::string Characters;  // the keys that trigger a capture
};

// The result of a text edit in the designer.
struct TTestoModificato {
  TTestoModificato(const TStringList& lines, const QFont& font);

  TStringList Lines;
  QFont Font;
  std::uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  std::uint8_t AutoSize = 0;
};

}  // namespace ravelo
