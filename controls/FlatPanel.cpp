/*
 * Stores a caption and three colours and paints them by hand. The setters only store and call
 * update(), so several changes in a row can share one repaint. Colours are converted while
 * painting, so system colours follow the palette of that moment.
 */
#include "controls/FlatPanel.h"

#include <QPainter>

#include "controls/Colors.h"

namespace ravelo {

TFlatPanel::TFlatPanel(QWidget* parent)
    : QFrame(parent), color_(kSystemColorBase + 15), highLight_(0xFFFFFF), shadow_(0x808080) {}

void TFlatPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TFlatPanel::SetCaptionAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TFlatPanel::SetColors(int color, int highLight, int shadow) {
  color_ = color;
  highLight_ = highLight;
  shadow_ = shadow;
  update();
}

void TFlatPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, ToQColor(color_));
  p.setPen(ToQColor(highLight_));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(ToQColor(shadow_));
  // Drawn after the light edges, the shadow takes the top right and bottom left corner pixels they
  // share.
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(4, 0, -4, 0), static_cast<int>(alignment_), caption_);
  }
}

}  // namespace ravelo
