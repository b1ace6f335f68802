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

// The width of a ruler across its length.
inline constexpr int kRulerThickness = 20;

// What a ruler counts: pixels (a tick every 10, labelled every 100) or centimetres at 96 dots
// per inch, 37.8 pixels each (a tick every millimetre, labelled every centimetre).
enum class TRulerUnits { Pixels, Centimetres };

// The ticks of a ruler of length pixels at scale percent (a unit takes scale / 100 of its
// pixels), scrolled by offset pixels.
std::vector<TRulerTick> RulerTicks(int length, int scale, int offset, TRulerUnits units = TRulerUnits::Pixels);

// The designer's rulers along the top and the left of the page; they follow the scroll.
class TDesignerRuler : public QWidget {
  Q_OBJECT

 public:
  TDesignerRuler(Qt::Orientation orientation, QWidget* parent);

  void SetScale(int scale);
  void SetUnits(TRulerUnits units);
  TRulerUnits Units() const { return units_; }
  int Scale() const { return scale_; }
  void SetOffset(int offset);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
  TRulerUnits units_ = TRulerUnits::Pixels;
  int scale_ = 100;
  int offset_ = 0;
};

}  // namespace ravelo
