#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/StringList.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawbrush.h"

// TDrawer: the paint engine of the image on display. It paints with the current brush straight
// into the TRawBMP of a TRawIMG view, offers seven drawing tools and a rubber-band selection,
// copies and pastes through the clipboard, and keeps whole-image snapshots for undo and redo,
// each with the six colour-slider positions of the main window. GUI thread only.
//
// The engine never owns the picture it edits: it changes its pixels, and when a snapshot of
// another size comes back it hands a new picture to the picture's owner, which shows it in
// the view and frees the old one.
//
// Points are bitmap coordinates (x, row) with row 0 at the bottom: a view position is mapped
// through the view's zoom to the pixel under it.
namespace ravelo {

class TRawIMG;

// The colour-slider positions a snapshot carries.
struct TAttributi {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  int Brightness = 0;
  int Contrast = 0;
  int Saturation = 255;

  // The first five 0, Saturation 255.
  void Reset() { *this = TAttributi{}; }
  void Assign(const TAttributi& source) { *this = source; }
};

// One snapshot of the picture: its pixel bytes, raw or as one zlib stream.
struct TUndoElement {
  std::string Data;
  int Width = 0;
  int Height = 0;
  std::size_t Size = 0;            // raw pixel bytes
  std::size_t CompressedSize = 0;  // bytes of Data when compressed, 0 when raw
  TAttributi Attributes;
};

// A rectangle in bitmap coordinates, corners included: Left <= Right, Top <= Bottom (Top is
// the smaller row).
struct TSelectionRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class TDrawer {
 public:
  enum TTool : std::uint8_t { ToolNone, ToolFreehand, ToolLine, ToolPolyline, ToolPolygon, ToolRectangle, ToolEllipse,
                               ToolSelection };
  // How a pasted picture fills the selection.
  enum TPasteFit { FitNone, FitResize, FitSmoothResize, FitTile };

  // Takes over a new picture from the engine: the owner shows it in the view and keeps it, and
  // the picture shown until then may be freed.
  using TReplacePicture = std::function<void(std::unique_ptr<TRawBMP> picture)>;

  // Loads the brush lists, and the lens and chain lists when they are not loaded yet. The
  // snapshots of the whole run are compressed or not as the setting CompressedUndo says now.
  // replacePicture is the owner's way to take a new picture.
  explicit TDrawer(TReplacePicture replacePicture);
  ~TDrawer();
  TDrawer(const TDrawer&) = delete;
  TDrawer& operator=(const TDrawer&) = delete;

  // Frees and reloads the brush lists.
  static void LoadBrushes();

  // Starts editing the view's bitmap: the history restarts with one snapshot of it.
  void SetImage(TRawIMG* view);
  // The picture being edited (the view's; borrowed), null without one.
  TRawBMP* Picture() const;
  // A copy of the current pixels becomes the clean backup.
  void SaveBackup();
  TRawBMP* GetBackup() const { return backup_.get(); }

  // The drawing tool, set by the main window.
  std::uint8_t Tool = ToolFreehand;
  TRawBrush& GetBrush() { return brush_; }
  // Copies the brush of the entry "name=<section>" of list into the current brush; an unknown
  // name changes nothing.
  void SelectBrush(const TStringList& list, const std::string& name);
  const std::string& GetBrushName() const { return brushName_; }
  TAttributi& Attributes() { return attributes_; }

  // Mouse events of the view, in view coordinates.
  bool MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp();
  void DblClick();

  bool IsIdle() const { return idle_; }
  bool HasSelection() const { return selectionShown_; }
  TSelectionRect GetSelectionRect() const { return selection_; }
  // Takes the overlay out of the pixels and hides the selection.
  void ClearSelection();
  // Paints the selection overlay over the pixels (the backup keeps them clean).
  void DrawSelectionOverlay();

  void PushUndo();
  bool Undo();
  bool Redo();
  // Drops the snapshots after the one on display.
  void DiscardRedo();
  int UndoPosition() const { return undoPosition_; }
  int UndoCount() const { return static_cast<int>(undo_.size()); }
  // A new bitmap of the snapshot on display, at the snapshot's own size.
  std::unique_ptr<TRawBMP> GetCurrentUndoBitmap() const;

  // A new bitmap of the clean pixels under the selection (corners included); null without
  // a selection.
  std::unique_ptr<TRawBMP> GetSelectionBitmap();
  // Pastes the clipboard's picture into the selection of target (the view's bitmap), fitted
  // as fit says. Nothing without a picture on the clipboard or without a selection. The
  // caller repaints and records the change.
  void PasteFromClipboard(TRawBMP& target, int fit);

 private:
  struct TPoint {
    int X = -1;
    int Y = -1;
  };

  TPoint BitmapPoint(int x, int y) const;
  void CopyToBackup();
  // The backup's pixels over the view's bitmap.
  void RestoreBackup();
  void Repaint();
  void Stroke(TPoint from, TPoint to);
  void FinishShape();
  void RestoreUndoState(const TUndoElement& element);
  static TSelectionRect RectFromPoints(TPoint a, TPoint b);

  TReplacePicture replacePicture_;
  TRawBrush brush_;
  TRawIMG* view_ = nullptr;
  std::unique_ptr<TRawBMP> backup_;
  std::vector<std::unique_ptr<TUndoElement>> undo_;
  TPoint lastPoint_;
  bool idle_ = true;
  bool selectionShown_ = false;
  TSelectionRect selection_;
  int undoPosition_ = 0;
  std::vector<TPoint> points_;
  std::string brushName_;
  TAttributi attributes_;
  bool compressedUndo_;
};

// Puts a copy of the bitmap on the clipboard (GUI thread).
void CopyBitmapToClipboard(const TRawBMP& bitmap);

}  // namespace ravelo
