#pragma once

#include <QFrame>

namespace ravelo {

// A flat panel: a plain background with a one-pixel light edge at the top and left and a
// dark edge at the bottom and right, and an optional caption.
class TFlatPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)

 public:
  explicit TFlatPanel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  Qt::Alignment CaptionAlignment() const { return alignment_; }
  void SetCaptionAlignment(Qt::Alignment alignment);

  // Colours in the stored form 0x00BBGGRR (system colours allowed).
  int Color() const { return color_; }
  int ColorHighLight() const { return highLight_; }
  int ColorShadow() const { return shadow_; }
  void SetColors(int color, int highLight, int shadow);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  int color_, highLight_, shadow_;
};

}  // namespace ravelo
