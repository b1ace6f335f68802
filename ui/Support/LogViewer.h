#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "foundation/StringList.h"
#include "ui/Parentedmodalform.h"

class QListWidget;
class QPushButton;

namespace ravelo {

// The rows of the log viewer for lines "<text>=<image index>": each row's text is the part
// before the first "="; its image is the index given on the first line with that text
// (without case), 0 when that is not a number.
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
