/*
 * Works out where a ruler's ticks fall and draws them. RulerTicks() depends on its arguments
 * alone, and paintEvent() calls it afresh with the widget's current length and settings, so the
 * setters only store a value and ask for a repaint.
 */
#include "designer/Designerruler.h"

#include <QPainter>

#include <cstdint>

namespace ravelo {
namespace {

constexpr int kTicksPerLabel = 10;

// The length of a tick step at scale 100 in hundredths of a pixel, and the units one label step counts.
struct TUnitSteps {
  std::int64_t tickLength;
  int unitsPerLabel;
};

TUnitSteps StepsOf(TRulerUnits units) {
  // A millimetre at 37.8 pixels per centimetre is 3.78 pixels, stored as 378 to stay in whole
  // numbers; ten pixels are stored as 1000.
  return units == TRulerUnits::Centimetres ? TUnitSteps{378, 1} : TUnitSteps{1000, 100};
}

}  // namespace

std::vector<TRulerTick> RulerTicks(int length, int scale, int offset, TRulerUnits units) {
  std::vector<TRulerTick> ticks;
  // A scale of zero would divide by zero below, and a negative one would run the ticks backwards.
  if (scale <= 0) return ticks;
  const TUnitSteps steps = StepsOf(units);
  const std::int64_t perTick = steps.tickLength * scale;  // ten-thousandths of a pixel
  // Starts at the last tick at or before a positive offset. For pixels at scale 100, offset 25
  // starts at tick 2, which falls at 20 - 25 = -5 and is skipped; tick 3 falls at 5.
  for (std::int64_t tick = std::int64_t{offset} * 10000 / perTick;; ++tick) {
    // Each place is computed from the tick's number, so rounding does not add up along the ruler.
    const std::int64_t at = tick * perTick / 10000 - offset;
    if (at >= length) break;
    if (at >= 0)
      ticks.push_back({static_cast<int>(at),
                       tick % kTicksPerLabel == 0 ? static_cast<int>(tick / kTicksPerLabel * steps.unitsPerLabel) : -1});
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

void TDesignerRuler::SetUnits(TRulerUnits units) {
  units_ = units;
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
  for (const TRulerTick& tick : RulerTicks(across ? width() : height(), scale_, offset_, units_)) {
    // Labelled ticks cross the whole ruler; the others take 20 / 3 = 6 pixels at the edge facing
    // the page.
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
