#pragma once

#include "catalog/WindowHost.h"

class QMenu;
class QToolButton;

namespace ravelo {

// The main window's AVI slide show: the selected captures, one per frame, into a video file.
class TAviController : public TWindowController {
 public:
  // The export button and the export menu of the main menu, which lead to the command.
  TAviController(TWindowHost& host, QToolButton* btnEsporta, QMenu* popEsportaImmagini);

  // Connects and enables the export item "Esporta come AVI" and its copy, and the menus that
  // lead to them.
  void CreateAviCommand();
  void PopEsportaAVIClick();

 private:
  QToolButton* BtnEsporta;
  QMenu* PopEsportaImmagini;
};

}  // namespace ravelo
