/*
 * Stores a drawing control's bounds and cursor and passes a change on to an attached view, while
 * Paint wraps the control's own drawing in a saved and restored painter state; without a view the
 * changes are still stored.
 */
#include "renderers/ControlModel.h"

#include <QPainter>

#include <algorithm>

namespace ravelo {

void TControlModel::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  AdjustBounds(width, height);
  // The comparison follows AdjustBounds, so a request corrected back to the present bounds tells
  // the view nothing.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // The view is told after the fields are stored, so it reads the new bounds.
  if (view_) view_->BoundsChanged();
  Invalidate();
}

void TControlModel::Paint(QPainter& painter) const {
  painter.save();
  painter.setClipRect(QRect(0, 0, width_, height_), Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing, false);
  PaintControl(painter);
  painter.restore();
}

void TControlModel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
}

void TControlModel::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TControlModel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

void TControlModel::Invalidate() {
  if (view_) view_->Invalidate();
}

void TControlModel::RepaintNow() {
  if (view_) view_->RepaintNow();
}

void TControlModel::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (view_) view_->CursorChanged();
}

}  // namespace ravelo
