// The main window's image-edit commands: colour sliders, pens and drawing tools, selection with
// copy, crop and paste, resize, undo, redo and reset, and the annotation layer toggle.
#include "app/ImageEditController.h"

#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QPainterPath>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <cstring>

#include "controls/Colors.h"
#include "controls/FlatPanel.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Brush.h"
#include "imaging/Brushform.h"
#include "imaging/Drawer.h"
#include "imaging/Effectfilters.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawdraw.h"
#include "imaging/Rawimg.h"
#include "ui/Dimensioni.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// Custom pens share this one tag, so they share one picture; default pens use their index in the
// list as tag.
constexpr int kCustomPenPicture = 6;

// The 14 x 14 picture of a pen (by its Tag: the default pens grow, 6 is a custom pen) or of a
// drawing tool (1 free hand to 7 selection).
QPixmap PenPicture(int tag) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::black);
  if (tag == kCustomPenPicture) {
    painter.setBrush(QColor(0x3D, 0x5A, 0xB0));
    painter.drawRect(3, 3, 8, 8);
  } else if (tag > 0) {
    // The diameter grows by 2 per tag and stops at 12 to stay inside the picture: tag 1 gives 4,
    // tag 5 gives 12. The circle is centred on (7, 7), so tag 1 spans 5 to 9.
    const int d = std::min(2 + 2 * tag, 12);
    painter.drawEllipse(QRectF(7 - d / 2.0, 7 - d / 2.0, d, d));
  } else {
    // Tag 0, or a negative one, is drawn as two strokes from one corner instead of a dot.
    painter.drawLine(3, 2, 3, 11);
    painter.drawLine(3, 2, 10, 9);
  }
  return pixmap;
}

QPixmap ToolPicture(int tool) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (tool) {
    case TDrawer::ToolFreehand: painter.drawPath([] { QPainterPath p(QPointF(1, 10)); p.cubicTo(4, 0, 8, 14, 13, 3); return p; }()); break;
    case TDrawer::ToolLine: painter.drawLine(1, 12, 12, 1); break;
    case TDrawer::ToolPolyline: painter.drawPolyline(QPolygon({QPoint(1, 12), QPoint(5, 3), QPoint(9, 10), QPoint(12, 1)})); break;
    case TDrawer::ToolPolygon: painter.drawPolygon(QPolygon({QPoint(2, 12), QPoint(7, 1), QPoint(12, 12)})); break;
    case TDrawer::ToolRectangle: painter.drawRect(1, 3, 11, 8); break;
    case TDrawer::ToolEllipse: painter.drawEllipse(1, 3, 11, 8); break;
    case TDrawer::ToolSelection: painter.setPen(Qt::DashLine); painter.drawRect(1, 1, 11, 11); break;
    // A tool without a picture, such as none at all, leaves the icon plain white.
    default: break;
  }
  return pixmap;
}

int ItemTag(const QAction* item) {
  const auto* menuItem = qobject_cast<const TMenuItem*>(item);
  // Separators and other actions that are not a TMenuItem yield 0, the same value as an item whose
  // Tag is 0. Callers that look for 0 have to tell them apart.
  return menuItem ? menuItem->Tag : 0;
}

}  // namespace

TImageEditController::TImageEditController(TViewerHost& host, const TImageEditParts& parts)
    : TWindowController(host), TImageEditParts(parts), viewer_(host) {}

// ---------------------------------------------------------------------------------------------
// Colour sliders

void TImageEditController::ResetColorSliders() {
  // These are the neutral positions: ApplyColorSliders skips an adjustment whose value is 0, or
  // 255 for saturation.
  for (QSlider* slider : {ScrollRed, ScrollGreen, ScrollBlue, ScrollBrightness, ScrollContrast})
    SetSliderQuietly(slider, 0);
  SetSliderQuietly(ScrollSaturation, 255);
}

void TImageEditController::SetSliderQuietly(QSlider* slider, int value) {
  // Disabling the slider is the signal to ScrollRedChange that the change comes from code, so the
  // picture is not adjusted again. The slider is enabled afterwards, whatever it was before.
  slider->setEnabled(false);
  slider->setValue(value);
  slider->setEnabled(true);
}

void TImageEditController::ShowSliderValues(const TAttributi& attributes) {
  SetSliderQuietly(ScrollRed, attributes.Red);
  SetSliderQuietly(ScrollGreen, attributes.Green);
  SetSliderQuietly(ScrollBlue, attributes.Blue);
  SetSliderQuietly(ScrollBrightness, attributes.Brightness);
  SetSliderQuietly(ScrollContrast, attributes.Contrast);
  SetSliderQuietly(ScrollSaturation, attributes.Saturation);
}

void TImageEditController::ShowAttributeSliders(bool visible) {
  for (QSlider* slider : {ScrollRed, ScrollGreen, ScrollBlue, ScrollBrightness, ScrollContrast, ScrollSaturation})
    slider->setVisible(visible);
}

void TImageEditController::ScrollRedChange(QSlider* slider) {
  // A disabled slider is one that SetSliderQuietly is setting at this moment.
  if (slider->isEnabled()) ApplyColorSliders();
}

void TImageEditController::ApplyColorSliders() {
  // The adjustments are computed from clean pixels each time, not from the last result, so they do
  // not pile up: moving red from 10 to 20 gives 20, not 30. With a selection only its piece is
  // adjusted, otherwise the whole picture.
  TRawBMP* ViewerBitmap = host_.Picture();
  TDrawer* PaintEngine = state_.PaintEngine.get();
  TRawIMG* Immagine = host_.Viewer();
  if (!ViewerBitmap || !PaintEngine) return;
  TRawBMP& picture = *ViewerBitmap;
  std::unique_ptr<TRawBMP> piece;
  TRawBMP* target = &picture;
  if (PaintEngine->HasSelection()) {
    // A fresh copy of the clean pixels under the selection (the overlay and any earlier slider
    // result are taken out first).
    piece = PaintEngine->GetSelectionBitmap();
    if (!piece) return;
    target = piece.get();
  } else {
    const TRawBMP* source = PaintEngine->GetBackup();
    // A backup of another size (after a resize, crop, undo or redo) is never copied.
    if (!source || !SlidersPending || source->Size() != picture.Size() || source->Width() != picture.Width()) {
      PaintEngine->SaveBackup();
      source = PaintEngine->GetBackup();
    }
    std::memcpy(picture.Bits(), source->Bits(), source->Size());
  }
  // The values go into the engine's own attributes, so they are in place when CommitColorSliders
  // pushes the snapshot.
  TAttributi& a = PaintEngine->Attributes();
  a.Red = ScrollRed->value();
  a.Green = ScrollGreen->value();
  a.Blue = ScrollBlue->value();
  a.Brightness = ScrollBrightness->value();
  a.Contrast = ScrollContrast->value();
  a.Saturation = ScrollSaturation->value();
  // Each step works on the result of the one before, so the order of the four adjustments affects
  // the picture. Neutral values are skipped.
  if (a.Red != 0 || a.Green != 0 || a.Blue != 0) AdjustRgb(*target, a.Red, a.Green, a.Blue);
  if (a.Brightness != 0) AdjustLightness(*target, a.Brightness);
  if (a.Contrast != 0) AdjustContrast(*target, a.Contrast);
  if (a.Saturation != 255) AdjustSaturation(*target, a.Saturation);
  // The adjusted piece is a separate bitmap, so it has to be copied back at the selection's left
  // and top corner to become visible.
  if (piece) {
    const TSelectionRect r = PaintEngine->GetSelectionRect();
    piece->CopyRect(picture, r.Left, r.Top, piece->Width(), piece->Height(), 0, 0);
  }
  Immagine->update();
  // The result is only shown so far; CommitColorSliders turns it into an undo snapshot, so that a
  // whole drag makes one undo step and not one per slider move.
  SlidersPending = true;
  state_.ImageModified = true;
}

void TImageEditController::CommitColorSliders() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // Safe to call at any time: with no slider result waiting, nothing is pushed.
  if (!SlidersPending || !PaintEngine) return;
  SlidersPending = false;
  PaintEngine->DiscardRedo();
  // The adjusted picture becomes the new backup, the base for the next series of moves. The
  // snapshot is pushed while the attributes still hold the slider values; they and the sliders go
  // back to neutral only after that.
  PaintEngine->SaveBackup();
  PaintEngine->PushUndo();
  PaintEngine->Attributes().Reset();
  ResetColorSliders();
}

void TImageEditController::BtnUndoAttributiClick() {
  ResetColorSliders();
  // The sliders were set quietly, so nothing has been redrawn yet. Applying neutral values skips
  // the adjustments and leaves the clean pixels.
  ApplyColorSliders();
}

void TImageEditController::BtnMinimizzaAttributiClick() {
  // The state is read before the width changes, since the width itself is the state: the panel is
  // collapsed when it is as wide as its title is high. The width to restore is in the "Tag"
  // property.
  const bool collapsed = PnlAttributi->width() == TtlAttributi->height();
  PnlAttributi->setFixedWidth(collapsed ? PnlAttributi->property("Tag").toInt() : TtlAttributi->height());
  BtnUndoAttributi->setVisible(collapsed);
  ShowAttributeSliders(collapsed);
  // The separators are 10 pixels narrower than the field panel, with 0 as the floor: a panel 8
  // wide gives 0, not -2.
  Sep1->setFixedWidth(std::max(PnlCampiAttributi->width() - 10, 0));
  Sep2->setFixedWidth(Sep1->width());
}

// ---------------------------------------------------------------------------------------------
// Pens and drawing tools

int TImageEditController::CheckedDrawTool() const {
  // The first checked item decides; with none checked the result is 0.
  for (const QAction* item : DrawMenu->actions())
    if (item->isChecked()) return ItemTag(item);
  return 0;
}

void TImageEditController::SelectDrawTool(int tool) {
  QAction* chosen = nullptr;
  for (QAction* item : DrawMenu->actions()) {
    item->setChecked(false);
    // Separators are left out because ItemTag gives 0 for them, and they would otherwise match a
    // request for tool 0. If no item has the tag, the menu is left with nothing checked and the
    // button keeps its icon.
    if (!chosen && !item->isSeparator() && ItemTag(item) == tool) chosen = item;
  }
  if (chosen) PopDrawClick(chosen);
}

void TImageEditController::SyncPenWithMenus() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!PaintEngine) return;
  // The menu checks are the source of truth and the engine is brought in line with them. The tool
  // starts as none and is set again at the end only if the checked pen allows it.
  PaintEngine->Tool = TDrawer::ToolNone;
  const auto select = [PaintEngine](QMenu* menu, const TStringList* list) {
    if (!list) return;
    for (const QAction* item : menu->actions()) {
      if (!item->isChecked() || item->menu()) continue;
      // The brush name is the part of the object name after "_", as BuildPenMenus composed it:
      // "PopPen_X" gives "X".
      const std::string name = TextAfter(item->objectName().toStdString(), "_");
      // A brush already in use is not selected again, so a colour that BtnPenColorClick wrote into
      // it is left alone when this runs on the next mouse press.
      if (name != PaintEngine->GetBrushName()) PaintEngine->SelectBrush(*list, name);
    }
  };
  select(PenMenu, DefaultBrushes());
  select(PopCustomBrushes, CustomBrushes());
  const int tool = CheckedDrawTool();
  const std::string& brush = PaintEngine->GetBrushName();
  // Drawing needs a real brush, so with no brush or with "Cursor" the tool stays none. Selection
  // is the exception, as it works without one.
  if ((!brush.empty() && brush != "Cursor") || tool == TDrawer::ToolSelection)
    PaintEngine->Tool = static_cast<std::uint8_t>(tool);
}

void TImageEditController::BuildPenMenus(bool customOnly) {
  TDrawer::LoadBrushes();
  // The list of actions is a copy, so items can be deleted while it is walked. Only those with the
  // "PopCstPen" prefix go; other entries of the menu stay.
  const auto customItems = PopCustomBrushes->actions();
  for (auto it = customItems.rbegin(); it != customItems.rend(); ++it)
    if (TextBeforeEx((*it)->objectName().toStdString(), "_", true) == "PopCstPen") delete *it;
  const auto add = [this](QMenu* menu, const std::string& prefix, const TStringList& list, int i, int tag) {
    const std::string name = list.Name(i);
    TMenuItem* item = CreateMenuItem(host_.HostWidget(), menu, prefix + name,
                                     Translate("Brushes." + name, list.ValueFromIndex(i)),
                                     [this](QAction* sender) { PopPenClick(sender); }, tag, i);
    item->setCheckable(true);
    item->setIcon(PenPicture(tag));
  };
  // Default items are never removed above, so a second call with customOnly false would add them
  // twice. Later rebuilds pass true.
  if (!customOnly)
    if (const TStringList* defaults = DefaultBrushes())
      for (int i = 0; i < defaults->Count(); ++i) add(PenMenu, "PopPen_", *defaults, i, i);
  if (const TStringList* custom = CustomBrushes())
    for (int j = 0; j < custom->Count(); ++j) add(PopCustomBrushes, "PopCstPen_", *custom, j, kCustomPenPicture);
}

void TImageEditController::SetViewerCursor(bool cross) {
  TRawIMG* Immagine = host_.Viewer();
  if (Immagine) Immagine->setCursor(cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TImageEditController::PopPenClick(QAction* item) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  TRawIMG* Immagine = host_.Viewer();
  // A waiting slider result becomes its own snapshot before the pen and the selection change.
  CommitColorSliders();
  const int tag = ItemTag(item);
  // The selection tool ignores the pen, so picking a pen leaves it: a tag above 0 switches to free
  // hand, tag 0 to no tool.
  if (CheckedDrawTool() == TDrawer::ToolSelection) SelectDrawTool(tag > 0 ? TDrawer::ToolFreehand : TDrawer::ToolNone);
  if (PaintEngine) PaintEngine->ClearSelection();
  if (Immagine) Immagine->update();
  // The checks are cleared in both menus because default and custom pens form one exclusive
  // choice.
  for (QMenu* menu : {PenMenu, PopCustomBrushes})
    for (QAction* pen : menu->actions()) pen->setChecked(false);
  BtnPen->setIcon(PenPicture(tag));
  BtnMinPen->setIcon(PenPicture(tag));
  SetViewerCursor(tag > 0 || CheckedDrawTool() == TDrawer::ToolSelection);
  item->setChecked(true);
  // This must follow setChecked, as it reads the checks to select the brush. The colour button is
  // painted after it, so that it shows the colour of the brush just selected.
  SyncPenWithMenus();
  if (PaintEngine) {
    const TRawBrush& brush = PaintEngine->GetBrush();
    QPalette palette = BtnPenColor->palette();
    palette.setColor(QPalette::Button, ToQColor(static_cast<int>(BgrToColor(brush.Color))));
    BtnPenColor->setPalette(palette);
  }
}

void TImageEditController::PopSceltaBrushClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!PaintEngine) return;
  TFormBrush* dialog = CreateFormBrush();
  // Only an accepted dialog rebuilds the menu, and only its custom pens.
  if (dialog && dialog->Execute(PaintEngine->GetBrush()) == QDialog::Accepted) BuildPenMenus(true);
}

void TImageEditController::PopDrawClick(QAction* item) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // Only the menu, the icon and the cursor change here. The engine's Tool follows at the next
  // mouse press, when ImmagineMouseDown calls SyncPenWithMenus.
  if (PaintEngine) PaintEngine->ClearSelection();
  for (QAction* tool : DrawMenu->actions()) tool->setChecked(false);
  const int tag = ItemTag(item);
  BtnDraw->setIcon(ToolPicture(tag));
  SetViewerCursor(tag == TDrawer::ToolSelection);
  item->setChecked(true);
}

void TImageEditController::BtnPenColorClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!PaintEngine) return;
  // This is a reference into the engine, so the colour assigned below takes effect on the current
  // brush at once.
  TRawBrush& brush = PaintEngine->GetBrush();
  const QColor colour = QColorDialog::getColor(ToQColor(static_cast<int>(BgrToColor(brush.Color))), host_.HostWidget());
  // A cancelled colour dialog returns an invalid colour; the brush then keeps its own.
  if (!colour.isValid()) return;
  brush.Color = ColorToBgr(static_cast<std::uint32_t>(FromQColor(colour)));
  QPalette palette = BtnPenColor->palette();
  palette.setColor(QPalette::Button, colour);
  BtnPenColor->setPalette(palette);
}

// ---------------------------------------------------------------------------------------------
// Mouse on the viewer

void TImageEditController::ImmagineMouseDown(Qt::MouseButton button, int x, int y) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (button != Qt::LeftButton || !PaintEngine) return;
  // The slider result is committed before the tool starts, so that undo can take back the drawing
  // and the colours separately.
  if (PaintEngine->Tool != TDrawer::ToolNone) CommitColorSliders();
  SyncPenWithMenus();
  PaintEngine->MouseDown(x, y);
}

void TImageEditController::ImmagineMouseMove(Qt::MouseButtons buttons, int x, int y) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  TRawIMG* Immagine = host_.Viewer();
  // The pixel of the picture under the pointer, whatever the zoom.
  const QPoint pixel = Immagine ? Immagine->PixelAt(x, y) : QPoint(x, y);
  LblCoords->setText(QStringLiteral("%1, %2").arg(pixel.x()).arg(pixel.y()));
  if (!PaintEngine) return;
  // A drawing that is not finished, with the engine not idle, also follows the pointer while no
  // button is held.
  if ((buttons & Qt::LeftButton) || !PaintEngine->IsIdle()) {
    PaintEngine->MouseMove(x, y);
    if (PaintEngine->Tool != TDrawer::ToolNone) state_.ImageModified = true;
  }
}

void TImageEditController::ImmagineMouseUp(Qt::MouseButton button) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (button == Qt::LeftButton && PaintEngine) PaintEngine->MouseUp();
}

void TImageEditController::ImmagineDblClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (PaintEngine) PaintEngine->DblClick();
}

// ---------------------------------------------------------------------------------------------
// Undo, redo, reset

void TImageEditController::StepHistory(bool (TDrawer::*step)()) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // The step is Undo or Redo, passed as a member pointer. When it returns false the sliders are
  // left as they are.
  if (!host_.Picture() || !PaintEngine || !(PaintEngine->*step)()) return;
  // The values are shown quietly: a normal change would apply the adjustments a second time to a
  // picture that already contains them.
  ShowSliderValues(PaintEngine->Attributes());
}

void TImageEditController::BtnUndoClick() { StepHistory(&TDrawer::Undo); }

void TImageEditController::BtnRedoClick() { StepHistory(&TDrawer::Redo); }

void TImageEditController::BtnResetClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!host_.Picture() || !PaintEngine) return;
  // Nothing is touched until the user agrees, since the reload replaces the edited picture.
  if (AskYesNo(Translate("Messages.ConfermaRipristino", "Ripristinare l'immagine originale?"),
               Translate("Messages.TtlConferma", "Conferma")) != kIdYes)
    return;
  PaintEngine->SetImage(host_.Viewer());
  viewer_.LoadViewerImage(host_.CurrentCapture());
}

// ---------------------------------------------------------------------------------------------
// Selection, resize

void TImageEditController::PopupImmaginePopup() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // Runs as the popup opens, so the submenu reflects the selection of that moment.
  PopImgSelezione->menuAction()->setEnabled(PaintEngine && PaintEngine->HasSelection());
}

void TImageEditController::PopImgSelCopiaClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!PaintEngine) return;
  if (const std::unique_ptr<TRawBMP> piece = PaintEngine->GetSelectionBitmap()) CopyBitmapToClipboard(*piece);
}

void TImageEditController::PopImgSelRitagliaClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!PaintEngine || !PaintEngine->HasSelection()) return;
  // The piece is taken before the selection is cleared, because the selection is what defines it.
  std::unique_ptr<TRawBMP> piece = PaintEngine->GetSelectionBitmap();
  if (!piece) return;
  PaintEngine->ClearSelection();
  ReplaceViewerBitmap(std::move(piece));
}

void TImageEditController::ReplaceViewerBitmap(std::unique_ptr<TRawBMP> bitmap) {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // The new picture must be in the viewer before PushUndo, so that the snapshot records it and not
  // the old one. Redo steps belong to the replaced picture and are dropped. The engine is used
  // unchecked: callers must have tested it, as crop and resize do.
  viewer_.SetViewerBitmap(std::move(bitmap));
  PaintEngine->DiscardRedo();
  PaintEngine->PushUndo();
  state_.ImageModified = true;
}

void TImageEditController::PopSelIncollaClick(QAction* item) {
  TRawBMP* ViewerBitmap = host_.Picture();
  TDrawer* PaintEngine = state_.PaintEngine.get();
  TRawIMG* Immagine = host_.Viewer();
  if (!PaintEngine || !PaintEngine->HasSelection() || !ViewerBitmap) return;
  PaintEngine->PasteFromClipboard(*ViewerBitmap, ItemTag(item));
  Immagine->update();
  // The snapshot and the backup are taken before the overlay is drawn again; in the other order
  // the selection frame would become part of the undo history and of the slider base.
  PaintEngine->DiscardRedo();
  PaintEngine->PushUndo();
  PaintEngine->SaveBackup();
  PaintEngine->DrawSelectionOverlay();
  state_.ImageModified = true;
}

void TImageEditController::PopDimensioniClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  if (!host_.Picture() || !PaintEngine) return;
  TFormDimensioni* dialog = CreateResizeDialog();
  if (!dialog) return;
  const QPoint size = dialog->AskSize(host_.Picture()->Width(), host_.Picture()->Height());
  // A size that is not positive in both directions ends the command with the picture unchanged.
  if (size.x() <= 0 || size.y() <= 0) return;
  auto resized = std::make_unique<TRawBMP>();
  // The target gets its size first, as SmoothResize receives no other measure and fills the bitmap
  // it is given.
  resized->SetSize(size.x(), size.y());
  host_.Picture()->SmoothResize(*resized);
  ReplaceViewerBitmap(std::move(resized));
}

// ---------------------------------------------------------------------------------------------
// Annotation layer

void TImageEditController::BtnMostraDesignClick() {
  TDrawer* PaintEngine = state_.PaintEngine.get();
  // Showing the capture again drops the edits: only with the user's agreement; a refusal puts
  // the toggle back.
  if (!host_.ConfirmDiscardEdits()) {
    // Without the blocker, putting the toggle back could raise its signals and start this command
    // again.
    const QSignalBlocker quiet(BtnMostraDesign);
    BtnMostraDesign->setChecked(!BtnMostraDesign->isChecked());
    return;
  }
  viewer_.LoadViewerImage(host_.CurrentCapture());
  // The backup is renewed after the load, so that later slider moves start from the reloaded
  // picture and not from the one it replaced.
  if (PaintEngine) PaintEngine->SaveBackup();
}

}  // namespace ravelo
