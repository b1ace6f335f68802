#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace ravelo {

// A paint box with a Selected flag: setting the flag only stores it, and painting is left to
// the OnPaint handler (the thumbnail strip draws its check boxes so).
class TSelectablePaintBox : public QWidget {
  Q_OBJECT

 public:
  using PaintEvent = std::function<void(TSelectablePaintBox* sender, QPainter& painter)>;
  using ClickEvent = std::function<void(TSelectablePaintBox* sender)>;

  explicit TSelectablePaintBox(QWidget* owner = nullptr);

  bool Selected() const { return selected_; }
  void SetSelected(bool value) { selected_ = value; }
  // What the row the box belongs to stands for (the strip puts the image's index here).
  int Tag = 0;

  PaintEvent OnPaint;
  ClickEvent OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The box takes its own presses: they do not reach the control it sits on.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool selected_ = false;
};

}  // namespace ravelo
