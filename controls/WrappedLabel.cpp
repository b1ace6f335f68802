#include "controls/WrappedLabel.h"

#include <QResizeEvent>

namespace ravelo {

TWrappedLabel::TWrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setWordWrap(true);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize TWrappedLabel::sizeHint() const {
  // QLabel's own hints for wrapped text guess a narrow width, and so a tall label.
  return QSize(0, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : QWIDGETSIZE_MAX));
}

QSize TWrappedLabel::minimumSizeHint() const { return sizeHint(); }

void TWrappedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) updateGeometry();
}

}  // namespace ravelo
