/*
 * Connects a drawing model to a Qt widget in both directions. Qt events are translated into the
 * model's own button, shift and coordinate terms, and the model's calls through its View interface
 * become updates, geometry and cursor changes. Geometry can start on either side, so BoundsChanged
 * compares before it sets.
 */
#include "renderers/RendererWidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace ravelo {
namespace {

TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

// During a release, Qt's buttons() no longer includes the button being released, so its flag is
// missing from the result.
TShiftState ShiftOf(const QMouseEvent& event) {
  TShiftState shift = 0;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  const Qt::MouseButtons buttons = event.buttons();
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

}  // namespace

TRendererWidget::TRendererWidget(std::unique_ptr<TControlModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  // Without tracking, Qt would send moves only while a button is held.
  setMouseTracking(true);
  // The widget adopts the model's bounds before it registers as the view.
  BoundsChanged();
  model_->SetView(this);
}

// The model is destroyed only after this body, so it is detached first and cannot call back into a
// dying widget.
TRendererWidget::~TRendererWidget() { model_->SetView(nullptr); }

void TRendererWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  model_->Paint(painter);
}

void TRendererWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  model_->MouseDown(ButtonOf(event->button()), ShiftOf(*event), p.x(), p.y());
}

void TRendererWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  model_->MouseMove(ShiftOf(*event), p.x(), p.y());
}

void TRendererWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  model_->MouseUp(ButtonOf(event->button()), ShiftOf(*event), p.x(), p.y());
}

void TRendererWidget::moveEvent(QMoveEvent*) { TakeGeometry(); }

void TRendererWidget::resizeEvent(QResizeEvent*) { TakeGeometry(); }

void TRendererWidget::TakeGeometry() {
  const QRect g = geometry();
  model_->SetBounds(g.x(), g.y(), g.width(), g.height());
}

void TRendererWidget::Invalidate() { update(); }

// Paints before returning, whereas update() above only schedules a paint.
void TRendererWidget::RepaintNow() { repaint(); }

void TRendererWidget::BoundsChanged() {
  const QRect bounds(model_->Left(), model_->Top(), model_->Width(), model_->Height());
  // Equal bounds stop here, so a change that came from TakeGeometry is not sent round again.
  if (geometry() != bounds) setGeometry(bounds);
}

void TRendererWidget::CursorChanged() {
  switch (model_->Cursor()) {
    case TCursor::crSizeWE: setCursor(Qt::SizeHorCursor); break;
    case TCursor::crSizeNS: setCursor(Qt::SizeVerCursor); break;
    case TCursor::crDefault: unsetCursor(); break;
  }
}

}  // namespace ravelo
