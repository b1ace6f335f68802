#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/StringList.h"
#include "ui/Parentedmodalform.h"

class QListWidget;
class QPushButton;

namespace ravelo {

// A line of the log viewer: "<text>=<image index>", the text on one line. The text is shown
// as it is, equals signs included.
std::string LogViewerLine(std::string_view text, int image);
// The rows of the log viewer for lines "<text>=<image index>": each row's text is the part
// before the last "=" (a line without one shows as an empty row); its image is the index given
// on the first line with that text (without case), 0 when that is not a number.
std::vector<std::pair<QString, int>> LogViewerRows(const TStringList& lines);

// A modal list of lines, each with a small status picture: 0 done, 1 waiting, 2 failed.
class TFormLogViewer : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormLogViewer(QWidget* owner = nullptr);

  // Shows lines (not kept after the call) and returns the modal result.
  int ShowLog(const std::string& caption, const TStringList& lines, int width, int height);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QListWidget* lista_;
  QPushButton* btnConferma_;
};

TFormLogViewer* CreateLogViewer();

}  // namespace ravelo
