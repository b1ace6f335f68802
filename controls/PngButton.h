#pragma once

#include <QPushButton>
#include <QPixmap>

namespace ravelo {

// A push button drawn from pictures: one for its normal state, one while the mouse is over
// it and one while it is pressed, with its caption beside the picture. Without a normal
// picture it looks like an ordinary push button. Disabled, its picture is greyed; in a
// dialog it can be the default button that Enter presses.
class TPNGButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TPNGButton(QWidget* parent = nullptr);

  const QPixmap& ImageNormal() const { return normal_; }
  const QPixmap& ImageOver() const { return over_; }
  const QPixmap& ImageDown() const { return down_; }
  void SetImageNormal(const QPixmap& image);
  void SetImageOver(const QPixmap& image);
  void SetImageDown(const QPixmap& image);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  const QPixmap& CurrentImage() const;

  QPixmap normal_, over_, down_;
  bool hover_ = false;
};

}  // namespace ravelo
