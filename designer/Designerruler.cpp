#include "designer/Designerruler.h"

#include <QPainter>

namespace ravelo {
namespace {

constexpr int kRulerThickness = 20;
constexpr int kUnitsPerTick = 10;
constexpr int kTicksPerLabel = 10;

}  // namespace

std::vector<TRulerTick> RulerTicks(int length, int scale, int offset) {
  std::vector<TRulerTick> ticks;
  if (scale <= 0) return ticks;
  for (int tick = offset * 100 / (scale * kUnitsPerTick);; ++tick) {
    const int at = tick * kUnitsPerTick * scale / 100 - offset;
    if (at >= length) break;
    if (at >= 0) ticks.push_back({at, tick % kTicksPerLabel == 0 ? tick * kUnitsPerTick : -1});
  }
  return ticks;
}

TDesignerRuler::TDesignerRuler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  if (orientation_ == Qt::Horizontal)
    setFixedHeight(kRulerThickness);
  else
    setFixedWidth(kRulerThickness);
}

void TDesignerRuler::SetScale(int scale) {
  scale_ = scale;
  update();
}

void TDesignerRuler::SetOffset(int offset) {
  offset_ = offset;
  update();
}

void TDesignerRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  QFont small = font();
  small.setPixelSize(9);
  painter.setFont(small);
  const bool across = orientation_ == Qt::Horizontal;
  for (const TRulerTick& tick : RulerTicks(across ? width() : height(), scale_, offset_)) {
    const int size = tick.Label >= 0 ? kRulerThickness : kRulerThickness / 3;
    if (across) {
      painter.drawLine(tick.At, kRulerThickness - size, tick.At, kRulerThickness);
      if (tick.Label >= 0) painter.drawText(tick.At + 2, 10, QString::number(tick.Label));
    } else {
      painter.drawLine(kRulerThickness - size, tick.At, kRulerThickness, tick.At);
      if (tick.Label >= 0) painter.drawText(1, tick.At + 10, QString::number(tick.Label));
    }
  }
}

}  // namespace ravelo
