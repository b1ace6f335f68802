#pragma once

#include <QRect>
#include <QWidget>

#include "platform/WindowSource.h"

namespace ravelo {

// A borderless form put behind a window while it is captured with its transparency, so that
// the grab shows the window over a known background. It only paints its colour; it is
// created at start and hidden except during such a capture.
class TFormFakeBackground : public QWidget {
  Q_OBJECT

 public:
  explicit TFormFakeBackground(QWidget* parent = nullptr);

  // Covers the rectangle (screen coordinates) with the colour (0x00BBGGRR), directly behind
  // the window `above`, which stays in front of it. When it returns true the background is on
  // the screen; false (the form hidden again) when the window is gone.
  bool ShowBehind(const QRect& rect, int color, platform::WindowId above);
  int Color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int color_ = 0xFFFFFF;
};

extern TFormFakeBackground* FormFakeBackground;

}  // namespace ravelo
