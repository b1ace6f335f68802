#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <Qt>

#include "catalog/WindowHost.h"

class QAction;
class QCheckBox;
class QEvent;
class QFrame;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QScrollArea;
class QScrollBar;
class QSplitter;
class QToolButton;

namespace ravelo {

class TCaptureController;
class TCatalogJournal;
class TDesignerController;
class TExportController;
class TFlatPanel;
class TImageEditController;
class TScreenshot;
class TSelectablePaintBox;
class TStripThumbnailMaker;

// The window's components that the catalog view works with.
struct TCatalogViewParts {
  // The strip.
  QSplitter* RxSplitter1;
  QFrame* PnlAnteprime;
  TFlatPanel* TtlAnteprime;
  QWidget* Anteprime;
  QScrollBar* ScrollAnteprime;
  QMenu* PopupImmagine;
  QToolButton* BtnClipboard;
  // The viewer.
  QScrollArea* ScrollBox;
  QFrame *EditI_BgColor, *PnlCampiAttributi;
  QToolButton *BtnZoomMargini, *BtnZoomAdatta;
  // The metadata panel.
  QFrame *PnlMetaDati, *PnlCampiMeta;
  TFlatPanel* TtlMetaDati;
  QLineEdit *EditS_Chiavi, *EditS_Titolo;
  QPlainTextEdit* EditS_Testo;
  QCheckBox* ChkAutoUpdate;
};

// The main window's catalog view: the thumbnail strip and its pages, the capture on display in
// the viewer with its zoom and background colour, checking and deleting captures, regenerating
// thumbnails, the metadata panel and the key search, and the catalog archives. It owns what is
// on display (the capture, its picture and the viewer); the unsaved-edits flag, the paint engine
// and whether captures are allowed are the window's shared state. It draws the annotation layer
// through the designer's commands, copies through the export's and adds the clipboard's picture
// through the capture's.
class TCatalogViewController : public TWindowController, private TCatalogViewParts {
 public:
  // The command groups the view calls on, all of them the window's.
  struct TCommands {
    TImageEditController& ImageEdit;
    TDesignerController& Designer;
    TExportController& Export;
    TCaptureController& Capture;
  };

  TCatalogViewController(TWindowHost& host, const TCommands& commands, const TCatalogViewParts& parts);
  ~TCatalogViewController() override;

  std::vector<std::unique_ptr<TScreenshot>> StripEntries;  // the rows of the visible strip page
  int CurrentIndex = -1;      // ImgIndex on display, -1 for none
  int FirstVisibleIndex = 0;  // ImgIndex at the top of the strip page
  int ZoomPercent = 100;
  int PnlMetaTag = -1;  // the ImgIndex whose metadata the editors show, -1 for none

  // ---- The viewer ----
  // The viewer of the capture on display; it is made anew with each picture.
  TRawIMG* Viewer() const { return Immagine; }
  // The picture on display, owned here alone: the viewer shows it and the paint engine edits
  // it, and a new picture replaces it only through SetViewerBitmap.
  TRawBMP* Picture() const { return ViewerBitmap.get(); }
  void SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap);
  // Makes n the capture on display, the first row of the strip; an index without a capture (a
  // deleted one) shows an empty viewer. True when a picture is shown.
  bool ShowCatalogImage(int n);
  bool LoadViewerImage(int n);
  // Shows the image file of capture n, with its annotation layer when layers are shown.
  bool ShowImageFile(const std::string& path, int n);
  std::string PrepareViewerImage(const std::string& path, QImage* shown);
  void RecreateViewer();
  void SetZoom(int zoom);
  void ApplyZoom();
  void BtnZoomInClick();
  void BtnZoomOutClick();
  void BtnZoomMarginiClick();
  void BtnZoomAdattaClick();
  void ScrollBoxResize();
  void BtnBgColorClick();
  // The background colour of the settings in its swatch, and the metadata's auto-update box.
  void ShowSettings();

  // ---- The strip ----
  // The strip rebuilt from the catalog. The rows whose thumbnail is missing show none until it
  // has been made away from the window, or without makeMissingThumbnails until ShowStripThumbnail,
  // as while a job makes them.
  void RefreshCatalogView(bool makeMissingThumbnails = true);
  // RefreshCatalogView with the strip scrolled, when needed, so that the new capture n shows.
  void ShowNewCapture(int n);
  void BuildThumbnailStrip(bool makeMissingThumbnails = true);
  // The row of capture n, when the strip shows it, takes its thumbnail file as it is now.
  void ShowStripThumbnail(int n);
  void UpdateStripTitle();
  void HighlightStripEntry(int n, bool on);
  void AnteprimeMouseDown(int n);
  // The row's copy button: the row is shown as a click shows it, then its capture goes to the
  // clipboard. Nothing is copied when the user keeps the edits of the capture on display.
  void BtnCopyMouseDown(int n);
  void CheckBoxClick(TSelectablePaintBox* box);
  void BtnCheckAllClick();
  void ScrollAnteprimeChange();
  bool ScrollAnteprimeKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void BtnAggiornaClick();
  void BtnPrimoClick();
  void BtnUltimoClick();
  void PopDimAnteprimaClick(QAction* item);
  void PopNascondiAnteprimeClick();
  void BtnEliminaClick();
  // The capture on display is gone: its edits and metadata with it; the viewer shows next, or
  // nothing when next is -1.
  void ShowInPlaceOfDeleted(int next);
  // An empty viewer, with the attributes and the metadata fields emptied and disabled.
  void ShowNoCapture();
  void PopRigeneraAnteprimeClick();
  // The number of rows of a strip page at the strip's height now.
  int StripRowsPerPage() const;

  // ---- Metadata panel and key search ----
  void ShowMetadata();
  // Writes the editors into the located TblExtra row; a text longer than the catalog keeps is
  // not cut but refused, with a box, and nothing is written (false).
  bool WriteMetadataFields();
  void StoreMetadataIfAuto();
  // StoreMetadataIfAuto for the capture whose metadata the editors show, if it is still there.
  void StoreShownMetadataIfAuto();
  void StoreMetadata(bool refresh);
  void BtnAggiornaDatiClick();
  void BtnMinimizzaAltriDatiClick();
  void BtnCercaClick();

  // ---- Catalog archives ----
  void BtnSalvaCattureClick();
  void BtnCaricaCattureClick();
  // A restored catalog in place of the one it replaced: shown at once without thumbnails
  // (ShowRestoredCatalog), then its thumbnails made and shown as they come (MakeRestoredThumbnails).
  void ReloadCatalogAfterArchive();
  void ShowRestoredCatalog();
  void MakeRestoredThumbnails();

  // Mouse, keys and sizes of the strip, the viewer and the metadata title; true when the event
  // was handled.
  bool CatalogViewEvent(QObject* watched, QEvent* event);
  // The window closes: the strip's rows, the viewer's picture and the page go.
  void FreeView();

 private:
  // RefreshCatalogView's work, also while a job is attached: for a job at its end that no
  // longer reads the catalog.
  void RebuildCatalogView(bool makeMissingThumbnails);
  void FreeStripControls();
  // Makes the strip's side of the window wide enough for rows of that width.
  void WidenStripTo(int rowWidth);
  void UnhighlightStripEntry(int n);
  void StyleStripRow(int n, bool current);
  void CheckBoxPaint(TSelectablePaintBox* box, QPainter& painter);
  // Puts a change of the user's into the catalog's journal before it is made; false, after an
  // error box, when it could not be written (the change is then not made).
  static bool Journaled(const std::function<void(TCatalogJournal&)>& record);

  TImageEditController& imageEdit_;
  TDesignerController& designer_;
  TExportController& export_;
  TCaptureController& capture_;
  // A restored catalog whose thumbnails the restore's job is still to make: the strip makes none.
  bool restoredThumbnailsPending_ = false;
  // The captures whose image could not be read for their missing thumbnail: not tried again.
  std::set<int> unreadableImages_;
  TRawIMG* Immagine = nullptr;
  std::unique_ptr<TRawBMP> ViewerBitmap;
  // Makes the missing thumbnails of the page on show; its results reach the members above, so it
  // goes first.
  std::unique_ptr<TStripThumbnailMaker> thumbnailMaker_;
};

}  // namespace ravelo
