#pragma once

#include <QMainWindow>

namespace ravelo {

// The main window: menus, toolbars, the thumbnail strip and the image on display.
class TFormRaveloMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormRaveloMain(QWidget* parent = nullptr);
};

extern TFormRaveloMain* FormRaveloMain;

}  // namespace ravelo
