#pragma once

#include "catalog/WindowHost.h"
#include "ui/Support/Supportform.h"

class QMenu;
class QToolButton;

namespace ravelo {

// The window's components that lead to the command: the export button, the export menu of the
// main menu, and the item "Esporta come AVI" with its copy in that menu.
struct TAviParts {
  QToolButton* BtnEsporta;
  QMenu* PopEsportaImmagini;
  TCopiedMenuItem PopEsportaAVI;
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
  TCopiedMenuItem PopEsportaAVI;
};

}  // namespace ravelo
