/*
 * Keeps the given picture untouched and paints from a derived copy, shown_. Changing the picture
 * or the transparency rebuilds that copy, while stretch and placeholder only affect painting.
 */
#include "designer/Picturecontrol.h"

#include <QPainter>

namespace ravelo {

void TPictureControl::SetPicture(const QImage& picture) {
  picture_ = picture;
  UpdateShown();
}

void TPictureControl::SetStretch(bool stretch) {
  if (Assign(stretch_, stretch)) Invalidate();
}

void TPictureControl::SetTransparent(bool transparent) {
  if (Assign(transparent_, transparent)) UpdateShown();
}

void TPictureControl::SetPlaceholder(bool placeholder) {
  if (Assign(placeholder_, placeholder)) Invalidate();
}

// Starts from picture_ each time, so switching transparency off brings the left-out colour back. A
// picture with its own alpha channel is shown as it is.
void TPictureControl::UpdateShown() {
  shown_ = picture_;
  if (transparent_ && !picture_.isNull() && !picture_.hasAlphaChannel()) {
    shown_ = picture_.convertToFormat(QImage::Format_ARGB32);
    // The converted pixels are opaque, so the key needs full alpha to match them: green 00FF00 is
    // compared as FF00FF00.
    const QRgb key = picture_.pixel(0, picture_.height() - 1) | 0xFF000000u;
    for (int y = 0; y < shown_.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(shown_.scanLine(y));
      for (int x = 0; x < shown_.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
  }
  Invalidate();
}

void TPictureControl::PaintControl(QPainter& painter) const {
  // Checked first, so the placeholder hides a picture that is still set.
  if (placeholder_) {
    // A frame with both diagonals says where a picture should be.
    const QRect box(0, 0, Width() - 1, Height() - 1);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(QColor(224, 224, 224));
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
    return;
  }
  if (shown_.isNull()) return;
  if (stretch_)
    painter.drawImage(QRect(0, 0, Width(), Height()), shown_);
  else
    painter.drawImage(0, 0, shown_);
}

}  // namespace ravelo
