#pragma once

#include <QWidget>

namespace ravelo {

// A full-screen form put behind a window while it is captured with its transparency, so that
// the grab shows the window over a known background.
class TFormFakeBackground : public QWidget {
  Q_OBJECT

 public:
  explicit TFormFakeBackground(QWidget* parent = nullptr);
};

extern TFormFakeBackground* FormFakeBackground;

}  // namespace ravelo
