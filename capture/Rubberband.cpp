/*
 * Draws an animated selection frame over the frozen picture and turns a mouse drag into a
 * selection. The form's timer advances the pattern and repaints just the ring around the frame. A
 * press sets both corners, a drag moves the second one, and the release stores the normalised
 * rectangle before the derived form's Released decides what follows, for example FinishWithCut.
 */
#include "capture/Rubberband.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "capture/Screenpixels.h"

namespace ravelo {
namespace {

// The timer of the marching ants.
constexpr int kBandTickMs = 100;

int Step(int from, int to) { return from < to ? 1 : (from > to ? -1 : 0); }

}  // namespace

std::vector<TRubberBand::Pixel> TRubberBand::Pixels(QPoint start, QPoint moving,
                                                    std::uint8_t startByte) {
  std::vector<Pixel> pixels;
  std::uint8_t running = startByte;
  const QPoint corners[] = {start, QPoint(moving.x(), start.y()), moving,
                            QPoint(start.x(), moving.y()), start};
  for (int edge = 0; edge < 4; ++edge) {
    const QPoint from = corners[edge], to = corners[edge + 1];
    const QPoint step(Step(from.x(), to.x()), Step(from.y(), to.y()));
    // Each edge runs along one axis, so the step changes a single coordinate and lands exactly on
    // the end point; an edge without length adds nothing.
    for (QPoint p = from; p != to; p += step) {
      // A single bit circles through the byte: from 128 it becomes 1, 2, 4, 8, 16 (white), then
      // 32, 64, 128 (red). It carries on across the corners, so the pattern does not restart at
      // each edge.
      running = static_cast<std::uint8_t>(running << 1);
      if (running == 0) running = 1;
      pixels.push_back({p, running < 32});
    }
  }
  return pixels;
}

std::uint8_t TRubberBand::NextStartByte(std::uint8_t startByte) {
  // Starting at 32 instead of 128, the walk begins with 64 and 128, two red pixels, before the
  // five white ones.
  const auto next = static_cast<std::uint8_t>(startByte >> 2);
  return next == 0 ? 128 : next;
}

void TRubberBand::SetCorners(QPoint start, QPoint moving) {
  start_ = start;
  moving_ = moving;
}

QRegion TRubberBand::Ring() const {
  const QRect frame(QPoint(std::min(start_.x(), moving_.x()), std::min(start_.y(), moving_.y())),
                    QPoint(std::max(start_.x(), moving_.x()), std::max(start_.y(), moving_.y())));
  // For a frame of one pixel the inner rectangle is empty, so the whole 3 by 3 block is repainted.
  return QRegion(frame.adjusted(-1, -1, 1, 1)).subtracted(QRegion(frame.adjusted(1, 1, -1, -1)));
}

void TRubberBand::Paint(QPainter& painter) const {
  std::vector<QPoint> white, red;
  for (const auto& pixel : Pixels(start_, moving_, startByte_))
    (pixel.white ? white : red).push_back(pixel.at);
  painter.setPen(Qt::white);
  painter.drawPoints(white.data(), static_cast<int>(white.size()));
  painter.setPen(Qt::red);
  painter.drawPoints(red.data(), static_cast<int>(red.size()));
}

TBandForm::TBandForm(QWidget* parent) : TPickForm(parent) {
  timer_.setInterval(kBandTickMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    band_.Tick();
    update(band_.Ring());
  });
  timer_.start();
}

void TBandForm::SetBand(QPoint start, QPoint moving) {
  const QRegion before = band_.Ring();
  band_.SetCorners(start, moving);
  // The old ring is included so that the frame's previous pixels are painted over.
  update(before.united(band_.Ring()));
}

void TBandForm::FinishWithCut() {
  if (selection_.isEmpty()) {
    Finish(kResultCancel);
    return;
  }
  cut_ = CutBitmap(Frozen(), selection_);
  Finish(kResultOk);
}

void TBandForm::paintEvent(QPaintEvent* event) {
  // The base paints the frozen picture first, which wipes the old pattern before the new one is
  // drawn.
  TPickForm::paintEvent(event);
  QPainter painter(this);
  painter.setClipRegion(event->region());
  band_.Paint(painter);
}

void TBandForm::mousePressEvent(QMouseEvent* event) {
  if (showOnly_) return;
  const QPoint at = event->position().toPoint();
  SetBand(at, at);
  selection_ = QRect(at, QSize(0, 0));
}

void TBandForm::mouseMoveEvent(QMouseEvent* event) {
  if (showOnly_ || !(event->buttons() & Qt::LeftButton)) return;
  SetBand(band_.Start(), event->position().toPoint());
}

void TBandForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selection_ = NormalizeRect(band_.Start(), band_.Moving());
  Released();
}

}  // namespace ravelo
