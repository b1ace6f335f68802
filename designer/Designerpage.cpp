/*
 * Paints the designer's page and turns mouse and drop events into controller calls and signals. A
 * press chooses a mode in drag_, which the following moves and the release obey. Event positions
 * have kContentOrigin subtracted while painting is shifted by it, so hit tests and drawing share
 * the content's coordinates. The selection frame is read from the controller, and hits are
 * reported by object tag.
 */
#include "designer/Designerpage.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "designer/Oggetto.h"

namespace ravelo {
namespace {

constexpr std::string_view kPaletteMimePrefix = "application/x-ravelo-object-";

QRect Bounds(const TOggetto& object) { return {object.GetPosition(), object.GetSize()}; }

// Black dots over white, so that frames show on dark and light pictures alike.
void DrawDottedFrame(QPainter& painter, const QRect& frame) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(frame);
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(frame);
}

}  // namespace

QString PaletteMimeType(const std::string& kind) {
  return QString::fromUtf8(kPaletteMimePrefix.data(), kPaletteMimePrefix.size()) + QString::fromStdString(kind);
}

std::optional<std::string> PaletteKindOf(const QMimeData& data) {
  // An empty kind yields the bare prefix; what follows it in a format is the kind. The first
  // matching format wins.
  const QString prefix = PaletteMimeType("");
  for (const QString& format : data.formats())
    if (format.startsWith(prefix)) return format.mid(prefix.size()).toStdString();
  return std::nullopt;
}

std::vector<int> GuideGridLines(int extent) {
  std::vector<int> lines;
  // An extent of 60 gives lines at 19, 39 and 59; an extent of 59 gives only 19 and 39, since a
  // line must lie below the extent.
  for (int at = kGuideGridStep - 1; at < extent; at += kGuideGridStep) lines.push_back(at);
  return lines;
}

// The drawing order and the controller are kept as references, so both must outlive the page.
// Changes to the order show at the next repaint.
TDesignerPage::TDesignerPage(const std::vector<TOggetto*>& drawOrder, TModificatore& controller, QWidget* parent)
    : QWidget(parent), drawOrder_(drawOrder), controller_(controller) {
  setObjectName("PannelloDisegno");
  setAcceptDrops(true);
  setMouseTracking(false);
  setAutoFillBackground(false);
}

void TDesignerPage::SetGridVisible(bool visible) {
  gridVisible_ = visible;
  update();
}

const TOggetto* TDesignerPage::TopmostAt(QPoint point) const {
  // The list runs back to front, so walking it in reverse meets the topmost object first.
  for (auto object = drawOrder_.rbegin(); object != drawOrder_.rend(); ++object)
    if ((*object)->IsVisible() && Bounds(**object).contains(point)) return *object;
  return nullptr;
}

int TDesignerPage::ObjectAt(QPoint point) const {
  const TOggetto* object = TopmostAt(point);
  return object ? object->GetTag() : -1;
}

void TDesignerPage::PaintContent(QPainter& painter, bool withOverlay) const {
  painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
  // The white fill comes before this shift so that it covers the border too; everything painted
  // later is in content coordinates.
  painter.translate(kContentOrigin);
  // The grid lies behind the background and the objects.
  if (withOverlay && gridVisible_) {
    painter.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
    // Starting at -1 undoes the shift of one pixel, so the lines reach the page's edge.
    for (int x : GuideGridLines(width())) painter.drawLine(x, -1, x, height());
    for (int y : GuideGridLines(height())) painter.drawLine(-1, y, width(), y);
  }
  if (!background_.isNull()) painter.drawImage(QPoint(0, 0), background_);
  for (const TOggetto* object : drawOrder_) object->Paint(painter);
  if (!withOverlay) return;
  if (controller_.IsFrameVisible()) {
    // A one-pixel pen makes drawRect() cover one pixel more than the width and height given.
    // Taking one off keeps the outline of a frame 10 pixels wide within those 10.
    DrawDottedFrame(painter, controller_.Frame().adjusted(0, 0, -1, -1));
    if (controller_.HandlesEnabled())
      for (int tag = 0; tag < kHandleCount; ++tag) {
        const QRect handle = controller_.HandleRect(tag);
        painter.fillRect(handle, Qt::black);
        painter.setPen(Qt::white);
        painter.drawRect(handle.adjusted(0, 0, -1, -1));
      }
  }
  if (drag_ == TDrag::Band) DrawDottedFrame(painter, QRect(bandStart_, bandEnd_).normalized());
}

void TDesignerPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintContent(painter, true);
}

QImage TDesignerPage::Render(bool withOverlay) const {
  // The new image holds undefined pixels until PaintContent() fills the whole of it with white.
  QImage picture(size(), QImage::Format_RGB32);
  QPainter painter(&picture);
  PaintContent(painter, withOverlay);
  return picture;
}

void TDesignerPage::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint() - kContentOrigin;
  const Qt::MouseButton button = event->button();
  // A press that no branch below claims stays Ignored, so its moves and release do nothing to the
  // selection.
  drag_ = TDrag::Ignored;
  // Handles are tested before the frame and the objects, so a handle wins where they overlap.
  // handle_ is kept for the moves and the release.
  if (button == Qt::LeftButton && (handle_ = controller_.HandleAt(at)) >= 0) {
    drag_ = TDrag::Handle;
    return;
  }
  const TOggetto* object = TopmostAt(at);
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // A press inside the visible frame moves the selection even where another object lies on top.
  // With Ctrl held the press goes to the object under it instead.
  if (!ctrl && controller_.IsFrameVisible() && controller_.Frame().contains(at) && button != Qt::MiddleButton) {
    controller_.FrameMouseDown(button, at, controller_.Frame().topLeft());
    drag_ = TDrag::Frame;
  } else if (object && (button == Qt::LeftButton || button == Qt::RightButton)) {
    // The signal goes out before the drag starts, so that a directly connected slot can change the
    // selection first. The object is used again afterwards, so a slot must not delete it.
    emit ObjectPressed(object->GetTag(), button, event->modifiers());
    if (!ctrl) {
      controller_.FrameMouseDown(button, at, object->GetPosition());
      drag_ = TDrag::Frame;
    }
  } else if (button == Qt::LeftButton) {
    // Both corners start at the press, so no corner of an earlier band is painted.
    bandStart_ = bandEnd_ = at;
    drag_ = TDrag::Band;
  }
  update();
}

void TDesignerPage::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint() - kContentOrigin;
  switch (drag_) {
    case TDrag::Handle: controller_.HandleMouseMove(handle_, event->buttons(), at); break;
    case TDrag::Frame: controller_.FrameMouseMove(event->buttons(), at); break;
    case TDrag::Band: bandEnd_ = at; break;
    default: return;
  }
  update();
}

void TDesignerPage::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint() - kContentOrigin;
  // The mode is reset before any signal is emitted, so a slot that repaints the page finds no drag
  // or band in progress.
  const TDrag drag = std::exchange(drag_, TDrag::None);
  switch (drag) {
    case TDrag::Handle:
      controller_.HandleMouseUp(handle_, event->button());
      emit SelectionChanged();
      break;
    case TDrag::Frame:
      controller_.FrameMouseUp(event->button(), at);
      emit SelectionChanged();
      break;
    case TDrag::Band: emit BandFinished(bandStart_, at); break;
    default: break;
  }
  update();
}

void TDesignerPage::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends another release after a double click; Ignored keeps it from ending a drag that was
  // not started.
  drag_ = TDrag::Ignored;
  const int index = ObjectAt(event->position().toPoint() - kContentOrigin);
  if (index >= 0 && event->button() == Qt::LeftButton) emit ObjectDoubleClicked(index);
}

void TDesignerPage::dragEnterEvent(QDragEnterEvent* event) {
  // A disabled page leaves the drag unaccepted, so nothing can be dropped on it.
  if (!isEnabled()) return;  // the page is locked
  if (PaletteKindOf(*event->mimeData())) event->acceptProposedAction();
}

void TDesignerPage::dragMoveEvent(QDragMoveEvent* event) {
  if (!isEnabled()) return;  // the page is locked
  if (PaletteKindOf(*event->mimeData())) event->acceptProposedAction();
}

void TDesignerPage::dropEvent(QDropEvent* event) {
  if (!isEnabled()) return;  // the page is locked
  const auto kind = PaletteKindOf(*event->mimeData());
  if (!kind) return;
  event->acceptProposedAction();
  emit PaletteDropped(QString::fromStdString(*kind), event->mimeData()->text(),
                     event->position().toPoint() - kContentOrigin);
}

}  // namespace ravelo
