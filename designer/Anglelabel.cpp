/*
 * Measures and paints one line of text, straight or turned by a quarter. Size() and Paint() both
 * take their font from PixelFont(), so the measured box fits the drawn text.
 */
#include "designer/Anglelabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace ravelo {

QFont PixelFont(const TFont& font) {
  QFont out = font.font;
  const int points = font.font.pointSize() > 0 ? font.font.pointSize() : 8;
  // 8 points become 8 * 96 / 72 = 10.67, rounded to 11 pixels.
  out.setPixelSize(std::max(1, MulDiv(points, 96, 72)));
  return out;
}

TAngleLabel::TAngleLabel() { Font.font.setPointSize(8); }

QSize TAngleLabel::Size() const {
  // Direction is no part of the cache check, because the cached size is that of the unturned text.
  if (measured_.width() < 0 || measuredText_ != Text || !(measuredFont_ == Font)) {
    const QFontMetrics metrics(PixelFont(Font));
    measured_ = QSize(metrics.horizontalAdvance(QString::fromStdString(Text)), metrics.height());
    measuredText_ = Text;
    measuredFont_ = Font;
  }
  return Direction == TLabelDirection::adEast ? measured_ : measured_.transposed();
}

void TAngleLabel::Paint(QPainter& painter) const {
  if (!Visible || Text.empty()) return;
  const QFont font = PixelFont(Font);
  const QSize size = Size();
  painter.save();
  painter.setFont(font);
  painter.setPen(ToQColor(Font.color));
  painter.translate(Left, Top);
  // Rotation turns the text about the origin, so the origin first moves to the corner of the box
  // where the turned text begins.
  if (Direction == TLabelDirection::adNoth) {
    painter.translate(0, size.height());
    painter.rotate(-90);
  } else if (Direction == TLabelDirection::adSouth) {
    painter.translate(size.width(), 0);
    painter.rotate(90);
  }
  painter.drawText(0, QFontMetrics(font).ascent(), QString::fromStdString(Text));
  painter.restore();
}

}  // namespace ravelo
