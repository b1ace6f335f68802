#pragma once

#include <QWidget>

#include <vector>

namespace ravelo {

// A tick of a ruler: its place in pixels along the ruler and, on every tenth tick, its label.
struct TRulerTick {
  int At;
  int Label;  // -1 without a label
  bool operator==(const TRulerTick&) const = default;
};

// The ticks of a ruler of length pixels, showing page units at scale percent (a unit takes
// scale / 100 pixels), scrolled by offset pixels: a tick every 10 units, labelled every 100.
std::vector<TRulerTick> RulerTicks(int length, int scale, int offset);

// The designer's rulers along the top and the left of the page; they follow the scroll.
class TDesignerRuler : public QWidget {
  Q_OBJECT

 public:
  TDesignerRuler(Qt::Orientation orientation, QWidget* parent);

  void SetScale(int scale);
  int Scale() const { return scale_; }
  void SetOffset(int offset);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
  int scale_ = 100;
  int offset_ = 0;
};

}  // namespace ravelo
