#pragma once

#include <string>

#include <QImage>
#include <QObject>
#include <QWidget>

#include "catalog/WindowState.h"

namespace ravelo {

namespace platform {
class GlobalHotKeys;
}

class TRawBMP;
class TRawIMG;

// What the main window lends the controllers of its command groups below it (capture, designer,
// output): its shared state, the capture on display with its picture and title, the viewer and
// its layer switch, the catalog's save and refresh, and the parent of their dialogs. What the
// window only tells them of, or they only tell the window of, travels as Qt signals instead.
class TWindowHost {
 public:
  virtual ~TWindowHost() = default;

  // The parent of the controllers' dialogs and the owner of the menu items they make.
  virtual QWidget* HostWidget() = 0;
  // The state every command group shares: the highest capture, whether captures may be stored,
  // the unsaved edits and the paint engine.
  virtual TWindowState& State() = 0;
  // The ImgIndex on display, -1 for none.
  virtual int CurrentCapture() const = 0;
  // The picture on display, nullptr for none: the catalog view owns it; an edit changes its
  // pixels in place.
  virtual TRawBMP* Picture() const = 0;
  // The title typed for the capture on display.
  virtual std::string CaptureTitle() const = 0;
  // The viewer of the capture on display; it is made anew, so ask for it at each use.
  virtual TRawIMG* Viewer() const = 0;
  // Whether the annotation layers are shown over the pictures (and exported with them).
  virtual bool LayersShown() const = 0;
  // The BMP file that shows an image in the viewer: the file itself, or a PNG drawn over the
  // background colour into a work file of the "Temp" folder. When shown is given, that picture
  // lands there instead, no work file is written and the image's own path comes back.
  virtual std::string PrepareViewerImage(const std::string& path, QImage* shown) = 0;
  // Asks before unsaved edits of the picture on display are dropped; false when they stay.
  virtual bool ConfirmDiscardEdits() = 0;
  // Writes both table files; a failure is shown and reported as false.
  virtual bool SaveCatalog() = 0;
  // The strip and the viewer show the catalog anew.
  virtual void RefreshCatalogView() = 0;
  // RefreshCatalogView with the strip scrolled, when needed, so that the new capture n shows.
  virtual void ShowNewCapture(int n) = 0;
  // The window's system-wide hot keys, null when there are none.
  virtual platform::GlobalHotKeys* SystemHotKeys() = 0;
  // The window minimised, and brought back to the front.
  virtual void MinimiseWindow() = 0;
  virtual void RestoreApplication() = 0;
  // The user has asked the program to end, and it ends once the running job and its starter
  // are done: what a starter would tell afterwards in a box is left untold.
  virtual bool ExitAsked() const = 0;

 protected:
  TWindowHost() = default;
  TWindowHost(const TWindowHost&) = default;
  TWindowHost& operator=(const TWindowHost&) = default;
};

// The base of a command group's controller. Its connections end with it; the window's components
// it works with come to it as the fields of its parts struct.
class TWindowController : public QObject {
 public:
  explicit TWindowController(TWindowHost& host) : host_(host), state_(host.State()) {}

 protected:
  TWindowHost& host_;
  TWindowState& state_;
};

}  // namespace ravelo
