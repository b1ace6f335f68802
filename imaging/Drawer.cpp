/*
 * Turns mouse events into strokes and shapes painted straight into the view's bitmap, and keeps
 * the snapshots behind undo and redo. A press saves the clean pixels in backup_, each move of a
 * shape tool restores them and paints a fresh preview, and the end of the shape pushes a snapshot;
 * freehand strokes simply accumulate. The selection overlay is real pixels too, so the backup has
 * to be restored before the picture is read or saved. SetImage comes first: until it has run,
 * Picture() is null and nothing is painted or recorded.
 */
#include "imaging/Drawer.h"

#include <algorithm>
#include <cstring>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <zlib.h>

#include "foundation/Exception.h"
#include "foundation/Settings.h"
#include "foundation/Zlib.h"
#include "imaging/Brush.h"
#include "imaging/Effects.h"
#include "imaging/Rawdraw.h"
#include "imaging/Rawimg.h"

namespace ravelo {
namespace {

// The selection overlay: blue, mostly transparent inside, half transparent at its border.
constexpr std::uint32_t kOverlayColour = 0xFF0000;
constexpr int kOverlayTransparency = 224;
constexpr int kOverlayBorderTransparency = 90;

bool SameSize(const TRawBMP& a, const TRawBMP& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

// Bitmaps of different sizes are left alone, so a backup taken at another size is never written
// over the picture.
void CopyPixels(const TRawBMP& source, TRawBMP& target) {
  if (SameSize(source, target) && source.Size()) std::memcpy(target.Bits(), source.Bits(), source.Size());
}

std::unique_ptr<TRawBMP> CopyOf(const TRawBMP& source) {
  auto copy = std::make_unique<TRawBMP>();
  copy->SetSize(source.Width(), source.Height());
  CopyPixels(source, *copy);
  return copy;
}

// The snapshot's raw pixel bytes into target, which holds element.Size bytes.
void Inflate(const TUndoElement& element, std::uint8_t* target) {
  // A CompressedSize of 0 is the only mark of a raw snapshot; PushUndo sets it for compressed ones
  // alone.
  if (!element.CompressedSize) {
    std::memcpy(target, element.Data.data(), element.Size);
    return;
  }
  // Goes in as the room in target and comes back as the bytes written, so a stream that ends short
  // is rejected too.
  uLongf length = static_cast<uLongf>(element.Size);
  const int result = uncompress(target, &length, reinterpret_cast<const Bytef*>(element.Data.data()), static_cast<uLong>(element.CompressedSize));
  if (result != Z_OK || length != element.Size)
    throw Exception("zlib decompression failed (" + std::to_string(result) + ")");
}

}  // namespace

TDrawer::TDrawer(TReplacePicture replacePicture)
    : replacePicture_(std::move(replacePicture)), compressedUndo_(ProgramSettings.CompressedUndo) {
  LoadBrushes();
  LoadLenses();
  LoadChains();
}

TDrawer::~TDrawer() = default;

void TDrawer::LoadBrushes() { LoadBrushLists(); }

// Also null when the view shows a bitmap of another class, which callers treat as having no
// picture.
TRawBMP* TDrawer::Picture() const { return view_ ? dynamic_cast<TRawBMP*>(view_->Bitmap()) : nullptr; }

TDrawer::TPoint TDrawer::BitmapPoint(int x, int y) const {
  const TRawBMP* bitmap = Picture();
  if (!bitmap) return TPoint{x, -y};
  const QPoint pixel = view_->PixelAt(x, y);
  // View rows count down from the top, bitmap rows up from the bottom: at height 100, pixel row 0
  // becomes row 99.
  return TPoint{pixel.x(), bitmap->Height() - 1 - pixel.y()};
}

void TDrawer::Repaint() {
  if (view_) view_->update();
}

// The view is set before PushUndo, which takes its first snapshot from Picture().
void TDrawer::SetImage(TRawIMG* view) {
  backup_.reset();
  selectionShown_ = false;
  view_ = view;
  undo_.clear();
  undoPosition_ = 0;
  PushUndo();
}

void TDrawer::CopyToBackup() {
  const TRawBMP* bitmap = Picture();
  backup_ = bitmap ? CopyOf(*bitmap) : nullptr;
}

void TDrawer::SaveBackup() { CopyToBackup(); }

void TDrawer::RestoreBackup() {
  TRawBMP* bitmap = Picture();
  if (bitmap && backup_) CopyPixels(*backup_, *bitmap);
}

void TDrawer::SelectBrush(const TStringList& list, const std::string& name) {
  const int index = list.IndexOfName(name);
  if (index < 0) return;
  brushName_ = name;
  if (const auto* item = dynamic_cast<const TBrushItem*>(list.Object(index))) brush_ = item->Brush;
}

void TDrawer::Stroke(TPoint from, TPoint to) {
  if (TRawBMP* bitmap = Picture()) ravelo::Stroke(*bitmap, from.X, from.Y, to.X, to.Y, brush_);
}

bool TDrawer::MouseDown(int x, int y) {
  if (Tool == ToolNone || !Picture()) return false;
  // The overlay goes before the backup is taken, or it would be saved as part of the clean pixels.
  ClearSelection();
  CopyToBackup();
  view_->setCursor(Qt::CrossCursor);
  // True only at the first press of a shape; later clicks of a polyline or polygon find idle_
  // false.
  if (idle_) DiscardRedo();
  idle_ = false;
  lastPoint_ = BitmapPoint(x, y);
  points_.push_back(lastPoint_);
  return true;
}

void TDrawer::MouseMove(int x, int y) {
  // The overlay leaves the pixels whatever the tool, also when nothing is drawn.
  ClearSelection();
  TRawBMP* bitmap = Picture();
  const TPoint p = BitmapPoint(x, y);
  if (bitmap) {
    switch (Tool) {
      case ToolFreehand:
        Stroke(lastPoint_, p);
        lastPoint_ = p;
        Repaint();
        break;
      case ToolLine:
        RestoreBackup();
        Stroke(lastPoint_, p);
        Repaint();
        break;
      case ToolPolyline:
      case ToolPolygon:
        RestoreBackup();
        // The backup dates from the latest press, so the whole chain is drawn again before the leg
        // that follows the pointer.
        for (std::size_t i = 1; i < points_.size(); ++i) Stroke(points_[i - 1], points_[i]);
        Stroke(points_.size() >= 2 ? points_.back() : lastPoint_, p);
        Repaint();
        break;
      case ToolRectangle: {
        RestoreBackup();
        const TSelectionRect r = RectFromPoints(lastPoint_, p);
        DrawRectangle(*bitmap, r.Left, r.Top, r.Right, r.Bottom, brush_.Color, 1, brush_.Transparency,
                      brush_.BorderTransparency);
        Repaint();
        break;
      }
      case ToolEllipse: {
        RestoreBackup();
        const TSelectionRect r = RectFromPoints(lastPoint_, p);
        // Corners (10, 20) and (31, 40) give radii 10 and 10 around (20, 30). Sides that differ by
        // less than 2 give a zero radius, and no ellipse is drawn.
        const int rx = (r.Right - r.Left) / 2, ry = (r.Bottom - r.Top) / 2;
        if (rx > 0 && ry > 0) {
          DrawEllipse(*bitmap, r.Left + rx, r.Top + ry, rx, ry, brush_.Color, 1, brush_.Transparency,
                      brush_.BorderTransparency);
          Repaint();
        }
        break;
      }
      case ToolSelection:
        RestoreBackup();
        selection_ = RectFromPoints(lastPoint_, p);
        selectionShown_ = true;
        DrawSelectionOverlay();
        break;
      default:
        break;
    }
  }
}

void TDrawer::MouseUp() {
  if (Tool == ToolNone) return;
  // FinishShape puts lastPoint_ back to (-1, -1), so a release arriving after the double-click
  // adds no stray point to the next shape.
  if (lastPoint_.X > 0 && lastPoint_.Y > 0) points_.push_back(lastPoint_);
  // A polyline or polygon stays open across releases until DblClick ends it.
  if (Tool != ToolPolyline && Tool != ToolPolygon) FinishShape();
}

void TDrawer::DblClick() { FinishShape(); }

void TDrawer::FinishShape() {
  if (Tool == ToolPolygon && points_.size() > 1) {
    Stroke(points_.front(), points_.back());
    Repaint();
  }
  // A selection changes no picture content, and a snapshot taken now would contain its overlay.
  if (Tool != ToolSelection) PushUndo();
  idle_ = true;
  points_.clear();
  lastPoint_ = TPoint{};
}

TSelectionRect TDrawer::RectFromPoints(TPoint a, TPoint b) {
  // Sorts the corners whatever the drag direction: (40, 10) and (15, 30) give Left 15, Top 10,
  // Right 40, Bottom 30.
  return TSelectionRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

void TDrawer::DrawSelectionOverlay() {
  TRawBMP* bitmap = Picture();
  if (!selectionShown_ || !bitmap) return;
  DrawRectangle(*bitmap, selection_.Left, selection_.Top, selection_.Right, selection_.Bottom,
                ColorToBgr(kOverlayColour), 1, kOverlayTransparency, kOverlayBorderTransparency);
  Repaint();
}

// The restore covers the whole picture, so pixels changed while a selection is shown are lost
// unless SaveBackup ran after the change.
void TDrawer::ClearSelection() {
  if (selectionShown_) RestoreBackup();
  selectionShown_ = false;
}

// Appends at the end without dropping redo snapshots, so an edit made after an undo needs
// DiscardRedo first, as in MouseDown. Trimming precedes the append: with a limit of 10 up to
// eleven snapshots remain, the current state and ten steps back.
void TDrawer::PushUndo() {
  const TRawBMP* bitmap = Picture();
  if (!bitmap) return;
  // Oldest first, until the limit holds: a lowered limit takes effect at the next edit.
  while (!undo_.empty() && static_cast<int>(undo_.size()) > ProgramSettings.LimiteUndo) undo_.erase(undo_.begin());
  auto element = std::make_unique<TUndoElement>();
  if (compressedUndo_) {
    if (!DeflateBuffer(bitmap->Bits(), bitmap->Size(), Z_BEST_COMPRESSION, element->Data))
      throw Exception("zlib compression failed");
    element->Data.shrink_to_fit();
    element->CompressedSize = element->Data.size();
  } else {
    element->Data.assign(reinterpret_cast<const char*>(bitmap->Bits()), bitmap->Size());
  }
  element->Width = bitmap->Width();
  element->Height = bitmap->Height();
  element->Size = bitmap->Size();
  element->Attributes = attributes_;
  undo_.push_back(std::move(element));
  undoPosition_ = static_cast<int>(undo_.size()) - 1;
}

void TDrawer::DiscardRedo() {
  // At position 2 of five snapshots, the first three stay.
  if (undoPosition_ + 1 < static_cast<int>(undo_.size())) undo_.resize(static_cast<std::size_t>(undoPosition_) + 1);
}

bool TDrawer::Undo() {
  if (undoPosition_ < 1 || !Picture()) return false;
  // undoPosition_ names the snapshot on display, so it moves first and the one it then points to
  // is restored.
  RestoreUndoState(*undo_[--undoPosition_]);
  Repaint();
  if (selectionShown_) {
    // The backup must take the restored pixels before the overlay covers them, or clearing the
    // selection would bring back the state before the undo.
    CopyToBackup();
    DrawSelectionOverlay();
  }
  return true;
}

bool TDrawer::Redo() {
  if (undoPosition_ >= static_cast<int>(undo_.size()) - 1 || !Picture()) return false;
  RestoreUndoState(*undo_[++undoPosition_]);
  Repaint();
  if (selectionShown_) {
    CopyToBackup();
    DrawSelectionOverlay();
  }
  return true;
}

// Needs a picture, which Undo and Redo check beforehand. The slider positions are set first, so
// they are already current when replacePicture_ runs.
void TDrawer::RestoreUndoState(const TUndoElement& element) {
  attributes_ = element.Attributes;
  TRawBMP* bitmap = Picture();
  if (bitmap->Width() == element.Width && bitmap->Height() == element.Height) {
    Inflate(element, bitmap->Bits());
    return;
  }
  // A snapshot of another size is a new picture, which its owner takes in place of the old.
  auto fresh = std::make_unique<TRawBMP>();
  fresh->SetSize(element.Width, element.Height);
  Inflate(element, fresh->Bits());
  replacePicture_(std::move(fresh));
}

std::unique_ptr<TRawBMP> TDrawer::GetCurrentUndoBitmap() const {
  if (undo_.empty()) return nullptr;
  const TUndoElement& element = *undo_[static_cast<std::size_t>(undoPosition_)];
  auto bitmap = std::make_unique<TRawBMP>();
  bitmap->SetSize(element.Width, element.Height);
  Inflate(element, bitmap->Bits());
  return bitmap;
}

std::unique_ptr<TRawBMP> TDrawer::GetSelectionBitmap() {
  TRawBMP* bitmap = Picture();
  if (!selectionShown_ || !bitmap) return nullptr;
  // Leaves the picture without its overlay while the selection still counts as shown;
  // DrawSelectionOverlay paints it again.
  RestoreBackup();
  auto piece = std::make_unique<TRawBMP>();
  // Both corners belong to the selection: columns 10 to 14 make a width of 5.
  piece->SetSize(selection_.Right - selection_.Left + 1, selection_.Bottom - selection_.Top + 1);
  bitmap->CopyRect(*piece, 0, 0, piece->Width(), piece->Height(), selection_.Left, selection_.Top);
  return piece;
}

void TDrawer::PasteFromClipboard(TRawBMP& target, int fit) {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;
  TRawBMP pasted;
  pasted.CopyFromImage(image);
  // Gives the fitted picture its size, and as a side effect takes the overlay out of the view's
  // bitmap before pixels are pasted there. The backup still holds the pixels from before the
  // paste, so the caller has to refresh it with SaveBackup before the selection is cleared.
  const std::unique_ptr<TRawBMP> selection = GetSelectionBitmap();
  if (!selection) return;
  const int w = selection_.Right - selection_.Left, h = selection_.Bottom - selection_.Top;
  switch (fit) {
    case FitResize: pasted.Resize(*selection); break;
    case FitSmoothResize: pasted.SmoothResize(*selection); break;
    case FitTile: pasted.Tile(*selection); break;
    default:
      // Unscaled, and cut to the smaller extent: a picture 60 wide pasted between columns 10 and
      // 110 copies 60 columns.
      pasted.CopyRect(target, selection_.Left, selection_.Top, std::min(w, pasted.Width()), std::min(h, pasted.Height()),
                      0, 0);
      return;
  }
  selection->CopyRect(target, selection_.Left, selection_.Top, w, h, 0, 0);
}

void CopyBitmapToClipboard(const TRawBMP& bitmap) {
  // QImage::copy gives the clipboard pixels of its own, independent of later painting and of the
  // bitmap's lifetime.
  QGuiApplication::clipboard()->setImage(bitmap.MemoryImage().copy());
}

}  // namespace ravelo
