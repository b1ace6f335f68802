/*
 * Turns presses and context-menu requests on a row into signals, accepting each event so that it
 * does not travel on to the parent widget.
 */
#include "catalog/Striprowpanel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace ravelo {

TStripRowPanel::TStripRowPanel(QWidget* parent, int index) : TFlatPanel(parent), index_(index) {
  setObjectName(QStringLiteral("PnlPreview_%1").arg(index));
}

void TStripRowPanel::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit clicked(index_);
}

void TStripRowPanel::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  emit menuRequested(event->globalPos());
}

}  // namespace ravelo
