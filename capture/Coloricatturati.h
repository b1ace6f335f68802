#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

class QFrame;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace ravelo {

// The colours captured with the magnifier's colour key during this run, oldest first.
std::vector<std::string>& CapturedColors();

// "#RRGGBB" of a colour 0x00RRGGBB.
std::string HtmlColor(std::uint32_t rgb);
// The record of a colour (0x00RRGGBB) under the cursor:
// "COLOR=<red + 256 green + 65536 blue>, COORDS=<x>.<y>, R=<r>, G=<g>, B=<b>, HEX=#RRGGBB".
std::string ColorRecord(std::uint32_t rgb, QPoint cursor);
// The value of a key of a record (its items separated by commas and blanks); empty when absent.
std::string ColorRecordValue(const std::string& record, const std::string& key);
// Writes the records to the file, one a line ended by CR LF, replacing it; EFileError when the
// file cannot be written.
void ExportColors(const std::vector<std::string>& records, const std::string& path);

// The list of captured colours: a swatch and the record of each, the fields of the selected
// one, and the commands that empty the list and save it as a text file. It edits the list it
// is given and frees itself when closed.
class TFormColoriCatturati : public QDialog {
  Q_OBJECT

 public:
  explicit TFormColoriCatturati(std::vector<std::string>& colors, QWidget* owner = nullptr);

  // Fills the grid and shows the dialog modally; returns its result.
  int ShowColors();
  void FillGrid();
  // The fields of record row (1 for the first record); nothing for the header or an empty row.
  void ShowColorDetails(int row);
  void BtnClearColorsClick();
  // Asks for a file and writes the list to it; a write error is shown.
  void BtnExportColorsClick();

  QTableWidget* Grid() const { return grid_; }
  QLineEdit* Field(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<std::string>& colors_;
  QTableWidget* grid_;
  QFrame* swatch_;
  QToolButton *btnExport_, *btnClear_;
};

}  // namespace ravelo
