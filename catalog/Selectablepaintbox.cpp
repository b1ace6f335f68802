/*
 * Leaves painting and left clicks to optional handlers; with a handler unset, nothing is drawn or
 * reported.
 */
#include "catalog/Selectablepaintbox.h"

#include <QMouseEvent>
#include <QPainter>

namespace ravelo {

TSelectablePaintBox::TSelectablePaintBox(QWidget* owner) : QWidget(owner) {}

void TSelectablePaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (OnPaint) OnPaint(this, painter);
}

void TSelectablePaintBox::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TSelectablePaintBox::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the box and released outside it is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick(this);
  QWidget::mouseReleaseEvent(event);
}

}  // namespace ravelo
