#pragma once

#include "catalog/WindowHost.h"

class QMenu;
class QToolButton;

namespace ravelo {

// The window's components that lead to the command: the export button and the export menu of
// the main menu.
struct TAviParts {
  QToolButton* BtnEsporta;
  QMenu* PopEsportaImmagini;
};

// The main window's AVI slide show: the selected captures, one per frame, into a video file.
class TAviController : public TWindowController {
 public:
  TAviController(TWindowHost& host, const TAviParts& parts);

  // Connects and enables the export item "Esporta come AVI" and its copy, and the menus that
  // lead to them.
  void CreateAviCommand();
  void PopEsportaAVIClick();

 private:
  QToolButton* BtnEsporta;
  QMenu* PopEsportaImmagini;
};

}  // namespace ravelo
