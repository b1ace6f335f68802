#pragma once

#include "controls/FlatPanel.h"

class QLabel;

namespace ravelo {

// One row of the thumbnail strip: the panel "PnlPreview_<index>" that carries the row's
// controls. A press anywhere on the row that its controls leave to it (the check box keeps
// its own) is reported as clicked(index), and a context-menu request as menuRequested.
//
// The strip is rebuilt by what a click starts (showing a capture may open a message box, whose
// closing activates the window); listeners connect with Qt::QueuedConnection, so that no row
// is freed while its own event is still being delivered.
class TStripRowPanel : public TFlatPanel {
  Q_OBJECT

 public:
  TStripRowPanel(QWidget* parent, int index);

  int Index() const { return index_; }
  // The row's thumbnail, one of its controls; null when the strip shows none.
  QLabel* Thumbnail = nullptr;

 signals:
  void clicked(int index);
  void menuRequested(const QPoint& globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int index_;
};

}  // namespace ravelo
