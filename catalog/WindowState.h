#pragma once

#include <memory>

#include "imaging/Drawer.h"

namespace ravelo {

// The main window's state that its command groups read and change, each under this one name:
// the window holds it and lends it to every controller by reference.
struct TWindowState {
  int HighestIndex = -1;       // highest ImgIndex of TblScreens, -1 when empty
  bool CaptureAllowed = true;  // false while a job reads the live catalog; every capture tests it
  bool ImageModified = false;  // the picture on display has unsaved edits
  std::unique_ptr<TDrawer> PaintEngine;  // edits the picture on display; null while the window is made
};

}  // namespace ravelo
