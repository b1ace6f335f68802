/*
 * Turns mouse positions into moves and resizes of the selected objects, with frame_ as the working
 * rectangle. For a move, FrameMouseDown records the starting point, FrameMouseMove shifts the
 * frame and FrameMouseUp carries the shift over to the objects. A resize needs no press:
 * HandleMouseMove works from the current object and the pointer, and HandleMouseUp writes the
 * frame back to the object. With live drag on, a single object also follows during the drag, so
 * the release must not count the shift twice.
 */
#include "designer/Modificatore.h"

#include <algorithm>

#include "designer/Oggetto.h"

namespace ravelo {
namespace {

// The least distance between the pointer and the opposite edge for a resize to count.
constexpr int kMinResizeDistance = 6;

// A corner tag answers yes to two of these four tests, so HandleMouseMove handles corners by
// running the horizontal and the vertical case one after the other.
bool MovesRightEdge(int tag) { return tag == hRightMiddle || tag == hTopRight || tag == hBottomRight; }
bool MovesBottomEdge(int tag) { return tag == hBottomMiddle || tag == hBottomRight || tag == hBottomLeft; }
bool MovesLeftEdge(int tag) { return tag == hLeftMiddle || tag == hTopLeft || tag == hBottomLeft; }
bool MovesTopEdge(int tag) { return tag == hTopMiddle || tag == hTopRight || tag == hTopLeft; }
bool AnchorsTopLeft(int tag) { return tag == hBottomMiddle || tag == hRightMiddle || tag == hBottomRight; }

QRect Bounds(const TOggetto& object) { return {object.GetPosition(), object.GetSize()}; }

// Halving toward minus infinity.
int Half(int value) { return value >> 1; }

}  // namespace

// The remainder has the sign of the value, so with step 5 both 7 and -7 move toward zero, to 5 and
// -5. A step of zero or less leaves the value alone.
int SnapToGrid(int value, int step) { return step > 0 ? value - value % step : value; }

TModificatore::TModificatore(QSize pageSize, MenuHandler objectMenu)
    : pageSize_(pageSize), objectMenu_(std::move(objectMenu)) {}

void TModificatore::Select(TOggetto* object) {
  selection_.clear();
  AddToSelection(object);
}

// FitFrame enables the handles, so the call that disables them for more than one object has to
// come after it. The frame is not made visible here; that is left to ShowFrame.
void TModificatore::AddToSelection(TOggetto* object) {
  if (!object) return;
  selection_.push_back(object);
  current_ = object;
  FitFrame();
  PlaceHandles(selection_.size() > 1);
}

void TModificatore::Clear() {
  selection_.clear();
  current_ = nullptr;
  visible_ = false;
}

// An empty selection keeps the last frame. Edges are computed as x plus width, because
// QRect::right() is one less. Boxes from 10 to 30 and from 50 to 60 give left 10 and width 50.
void TModificatore::FitFrame() {
  if (!selection_.empty()) {
    const QRect first = Bounds(*selection_.front());
    int left = first.x(), top = first.y();
    int right = left + first.width(), bottom = top + first.height();
    for (const TOggetto* object : selection_) {
      const QRect box = Bounds(*object);
      left = std::min(left, box.x());
      top = std::min(top, box.y());
      right = std::max(right, box.x() + box.width());
      bottom = std::max(bottom, box.y() + box.height());
    }
    frame_.setRect(left, top, right - left, bottom - top);
  }
  PlaceHandles(false);
}

void TModificatore::PlaceHandles(bool disabled) { handlesEnabled_ = !disabled; }

QRect TModificatore::HandleRect(int tag) const {
  const int l = frame_.x(), t = frame_.y(), w = frame_.width(), h = frame_.height();
  // Column and row for each tag, in the order of THandle: 0 is left or top, 1 the middle, 2 right
  // or bottom. Reordering the enum means reordering this table. A tag outside it makes at() throw.
  static constexpr std::array<std::pair<int, int>, kHandleCount> kPlaces = {
      {{1, 0}, {1, 2}, {2, 1}, {0, 1}, {2, 0}, {0, 0}, {2, 2}, {0, 2}}};
  const auto [column, row] = kPlaces.at(static_cast<size_t>(tag));
  const int x = column == 0 ? l : column == 1 ? l + w / 2 : l + w;
  const int y = row == 0 ? t : row == 1 ? t + h / 2 : t + h;
  // Half of 5 is 2 in whole numbers, so a handle on x = 100 covers 98 to 102.
  return {x - kHandleSize / 2, y - kHandleSize / 2, kHandleSize, kHandleSize};
}

// On a small frame the squares overlap, and the lowest tag wins.
int TModificatore::HandleAt(QPoint pagePoint) const {
  if (!visible_ || !handlesEnabled_) return -1;
  for (int tag = 0; tag < kHandleCount; ++tag)
    if (HandleRect(tag).contains(pagePoint)) return tag;
  return -1;
}

void TModificatore::SetGridStep(int x, int y) {
  gridX_ = std::max(1, x);
  gridY_ = std::max(1, y);
}

void TModificatore::Align(int mode) {
  // The frame is read once, so objects moved early in the loop do not shift the target of later
  // ones.
  const int l = frame_.x(), t = frame_.y(), w = frame_.width(), h = frame_.height();
  const bool alone = selection_.size() == 1;
  for (TOggetto* object : selection_) {
    const QPoint at = object->GetPosition();
    const QSize size = object->GetSize();
    QPoint to = at;
    switch (mode) {
      case amLeft: to.setX(l); break;
      case amTop: to.setY(t); break;
      case amRight: to.setX(l + w - size.width()); break;
      case amBottom: to.setY(t + h - size.height()); break;
      case amCentreHorizontally:
        // Several objects are centred as a group and keep their distances. On a page 800 wide,
        // with a frame at 100 that is 200 wide, an object at 150 goes to 300 + 50 = 350.
        to.setX(alone ? Half(pageSize_.width() - size.width()) : Half(pageSize_.width() - w) + (at.x() - l));
        break;
      case amCentreVertically:
        to.setY(alone ? Half(pageSize_.height() - size.height()) : Half(pageSize_.height() - h) + (at.y() - t));
        break;
      default: return;
    }
    object->SetPosition(to.x(), to.y());
  }
  FitFrame();
}

void TModificatore::FrameMouseDown(Qt::MouseButton button, QPoint pagePoint, QPoint senderOrigin) {
  if (button != Qt::LeftButton) return;
  // The grip point inside the pressed item is kept, so the item does not jump to put its corner
  // under the pointer.
  grab_ = pagePoint - senderOrigin;
  frameOrigin_ = frame_.topLeft();
  if (current_) startPosition_ = current_->GetPosition();
}

void TModificatore::FrameMouseMove(Qt::MouseButtons held, QPoint pagePoint) {
  if (!(held & Qt::LeftButton)) return;
  const int left = SnapToGrid(pagePoint.x() - grab_.x(), gridX_);
  const int top = SnapToGrid(pagePoint.y() - grab_.y(), gridY_);
  frame_.moveTo(left, top);
  // With several objects only the frame moves during the drag; the objects follow in
  // MoveSelection.
  if (selection_.size() == 1 && liveDrag_) current_->SetPosition(left, top);
}

void TModificatore::FrameMouseUp(Qt::MouseButton button, QPoint pagePoint) {
  if (button == Qt::LeftButton)
    MoveSelection();
  else if (button == Qt::RightButton && objectMenu_)
    objectMenu_(pagePoint);
}

void TModificatore::MoveSelection() {
  for (TOggetto* object : selection_) {
    // A single object may have moved already with live drag, so the shift is added to its position
    // at the press. From 20, with the frame moved from 20 to 50, it ends at 50 and not at 80.
    const QPoint start = selection_.size() == 1 ? startPosition_ : object->GetPosition();
    object->SetPosition(frame_.x() - frameOrigin_.x() + start.x(), frame_.y() - frameOrigin_.y() + start.y());
  }
  PlaceHandles(false);
}

void TModificatore::HandleMouseMove(int tag, Qt::MouseButtons held, QPoint pagePoint) {
  if (!(held & Qt::LeftButton) || !current_ || !handlesEnabled_) return;
  const QPoint o = current_->GetPosition();
  const QSize size = current_->GetSize();
  // The far edges come from the object and not from the frame, so they stay put while the left or
  // top edge is dragged.
  const int right = o.x() + size.width(), bottom = o.y() + size.height();
  int l = frame_.x(), t = frame_.y(), w = frame_.width(), h = frame_.height();
  if (AnchorsTopLeft(tag)) {
    l = o.x();
    t = o.y();
  }
  if (MovesRightEdge(tag) && pagePoint.x() - o.x() > kMinResizeDistance) {
    l = o.x();
    // Here the width is snapped, while the left handles snap the edge itself: with right at 100
    // and step 10, a pointer at 33 gives left 30 and width 70.
    w = SnapToGrid(pagePoint.x() - o.x(), gridX_);
  }
  if (MovesBottomEdge(tag) && pagePoint.y() - o.y() > kMinResizeDistance) {
    t = o.y();
    h = SnapToGrid(pagePoint.y() - o.y(), gridY_);
  }
  if (MovesLeftEdge(tag) && right - pagePoint.x() > kMinResizeDistance) {
    l = SnapToGrid(pagePoint.x(), gridX_);
    w = right - l;
  }
  if (MovesTopEdge(tag) && bottom - pagePoint.y() > kMinResizeDistance) {
    t = SnapToGrid(pagePoint.y(), gridY_);
    h = bottom - t;
  }
  frame_.setRect(l, t, w, h);
  if (liveDrag_) {
    current_->SetPosition(l, t);
    current_->SetSize(w, h);
  }
}

void TModificatore::HandleMouseUp(int tag, Qt::MouseButton button) {
  if (button != Qt::LeftButton || !current_ || tag < 0 || tag >= kHandleCount) return;
  current_->SetPosition(frame_.x(), frame_.y());
  current_->SetSize(frame_.width(), frame_.height());
  // Selecting again fits the frame to the bounds the object really took, since its setters clamp
  // them.
  Select(current_);
}

}  // namespace ravelo
