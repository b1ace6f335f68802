#pragma once

#include <memory>
#include <string>

#include <QObject>
#include <QWidget>

namespace ravelo {

namespace platform {
class GlobalHotKeys;
}

class TDrawer;
class TEffettiBatchThread;
class TRawBMP;
class TRawIMG;

// What the main window lends the controllers of its commands: the capture on display with its
// picture and title, the viewer and its layer switch, the catalog's save, and the parent of
// their dialogs. Each controller keeps its own state and reaches the window only through this.
class TWindowHost {
 public:
  virtual ~TWindowHost() = default;

  // The parent of the controllers' dialogs, and the window whose components they look up.
  virtual QWidget* HostWidget() = 0;
  // The ImgIndex on display, -1 for none.
  virtual int CurrentCapture() const = 0;
  // The picture on display, nullptr for none; the window owns it.
  virtual const TRawBMP* Picture() const = 0;
  // The title typed for the capture on display.
  virtual std::string CaptureTitle() const = 0;
  // The viewer of the capture on display; it is made anew, so ask for it at each use.
  virtual TRawIMG* Viewer() const = 0;
  // Whether the annotation layers are shown over the pictures (and exported with them).
  virtual bool LayersShown() const = 0;
  // Whether the picture on display has edits not yet saved, and that they have been saved.
  virtual bool EditsUnsaved() const = 0;
  virtual void EditsSaved() = 0;
  // Asks before unsaved edits of the picture on display are dropped; false when they stay.
  virtual bool ConfirmDiscardEdits() = 0;
  // Writes both table files; a failure is shown and reported as false.
  virtual bool SaveCatalog() = 0;
  // The strip and the viewer show the catalog anew.
  virtual void RefreshCatalogView() = 0;
  // Whether captures may be stored now: false while a job reads the live catalog.
  virtual bool CapturesAllowed() const = 0;
  // The highest ImgIndex taken, -1 for none; a new capture takes the next one and sets it.
  virtual int HighestCapture() const = 0;
  virtual void SetHighestCapture(int n) = 0;
  // RefreshCatalogView with the strip scrolled, when needed, so that the new capture n shows.
  virtual void ShowNewCapture(int n) = 0;
  // Makes the missing thumbnails (all of them when forced) in the progress window.
  virtual void RegenerateThumbnails(bool force, bool autoClose) = 0;
  // The window's system-wide hot keys, null when there are none.
  virtual platform::GlobalHotKeys* SystemHotKeys() = 0;
  // A text on the status line.
  virtual void ShowStatusText(const std::string& text) = 0;
  // The window minimised, and brought back to the front.
  virtual void MinimiseWindow() = 0;
  virtual void RestoreApplication() = 0;
  // The BMP file that shows an image in the viewer: the file itself, or a PNG drawn over the
  // background colour into a work file of the "Temp" folder.
  virtual std::string PrepareViewerImage(const std::string& path) = 0;
  // Shows capture n again from its files, its edit history starting there.
  virtual void ReloadViewerImage(int n) = 0;
  // The user's capture templates or report templates changed: their menus are built anew.
  virtual void TemplatesChanged() = 0;
  virtual void ReportTemplatesChanged() = 0;
  // The paint engine that edits the picture on display; nullptr while there is none.
  virtual TDrawer* Painter() const = 0;
  // The picture on display for its pixels to be changed in place, nullptr for none.
  virtual TRawBMP* EditedPicture() = 0;
  // The picture on display now has edits not yet saved.
  virtual void EditsMade() = 0;
  // A new picture on display (crop, resize), shown at the current zoom; the old one is freed.
  virtual void SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) = 0;
  // The viewer takes the size of the picture at the zoom in use.
  virtual void ApplyZoom() = 0;
  // Shows capture n from its files, with its layer while layers are shown; false when it cannot.
  virtual bool LoadViewerImage(int n) = 0;
  // Asks for the name scheme of files written into a folder; empty when the user cancels.
  virtual std::string AskExportNameScheme() = 0;
  // Gives a batch that writes files the export's preparing of each picture and naming of each file.
  virtual void LendExportTo(TEffettiBatchThread& job) = 0;
  // Draws the annotation layer of capture n over picture, when layers are shown.
  virtual void DrawCaptureLayer(int n, TRawBMP& picture) = 0;
  // Whether the annotation layer of capture n holds objects that replacing it would lose.
  virtual bool CaptureLayerHoldsObjects(int n) const = 0;
  // The picture on display copied to the clipboard, and a picture of the clipboard added to the
  // catalog as a new capture.
  virtual void CopyCaptureToClipboard() = 0;
  virtual void AddClipboardCapture() = 0;

 protected:
  TWindowHost() = default;
  TWindowHost(const TWindowHost&) = default;
  TWindowHost& operator=(const TWindowHost&) = default;
};

// The base of a command group's controller. Its connections end with it; the components it
// names are the window's, looked up through findChild as the window would.
class TWindowController : public QObject {
 public:
  explicit TWindowController(TWindowHost& host) : host_(host) {}

 protected:
  // A component of the window by its object name (not one of the controller's own children).
  template <typename T>
  T findChild(const QString& name) const {
    return host_.HostWidget()->findChild<T>(name);
  }

  TWindowHost& host_;
};

}  // namespace ravelo
