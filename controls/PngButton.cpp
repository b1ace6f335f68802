/*
 * Draws a push button from pictures that follow the mouse. enterEvent and leaveEvent keep hover_,
 * the base class knows the pressed state, and paintEvent combines them through CurrentImage. The
 * normal picture decides the size hint and whether pictures are used at all; without it the style
 * draws the button.
 */
#include "controls/PngButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace ravelo {

TPNGButton::TPNGButton(QWidget* parent) : QPushButton(parent) {
  setAttribute(Qt::WA_Hover);
  // Enter presses only a button made the default on purpose, never the first one a dialog finds.
  setAutoDefault(false);
}

void TPNGButton::SetImageNormal(const QPixmap& image) {
  normal_ = image;
  // Only this picture enters sizeHint, so the other two setters need just a repaint.
  updateGeometry();
  update();
}

void TPNGButton::SetImageOver(const QPixmap& image) {
  over_ = image;
  update();
}

void TPNGButton::SetImageDown(const QPixmap& image) {
  down_ = image;
  update();
}

const QPixmap& TPNGButton::CurrentImage() const {
  // Pressed goes before hover, since both usually hold during a click. A missing down picture
  // falls back to the over picture, then to the normal one.
  if (isDown() && !down_.isNull()) return down_;
  if (hover_ && !over_.isNull()) return over_;
  return normal_;
}

QSize TPNGButton::sizeHint() const {
  const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text().isEmpty() ? QStringLiteral("X") : text());
  return {normal_.width() + caption.width() + 16, std::max(normal_.height(), caption.height()) + 8};
}

void TPNGButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  if (normal_.isNull()) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    // initFrom does not carry the pressed state over.
    if (isDown()) option.state |= QStyle::State_Sunken;
    p.drawControl(QStyle::CE_PushButton, option);
    return;
  }
  QStyleOption option;
  option.initFrom(this);
  const QPixmap image =
      isEnabled() ? CurrentImage() : style()->generatedIconPixmap(QIcon::Disabled, normal_, &option);
  const QFontMetrics fm = fontMetrics();
  const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text()) + 4;
  // Picture and caption are centred as one block: at width 100, a 16-pixel picture and a 40-pixel
  // caption give x = (100 - 16 - 44) / 2 = 20, and the caption starts at 40.
  int x = (width() - image.width() - textWidth) / 2;
  p.drawPixmap(x, (height() - image.height()) / 2, image);
  x += image.width() + 4;
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());
}

void TPNGButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QPushButton::enterEvent(event);
}

void TPNGButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QPushButton::leaveEvent(event);
}

}  // namespace ravelo
