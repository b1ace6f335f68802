#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <array>
#include <functional>
#include <vector>

namespace ravelo {

class TOggetto;

// Tags of the eight grab handles, in the order the resize code knows them.
enum THandle : int {
  hTopMiddle,
  hBottomMiddle,
  hRightMiddle,
  hLeftMiddle,
  hTopRight,
  hTopLeft,
  hBottomRight,
  hBottomLeft,
};
inline constexpr int kHandleCount = 8;
inline constexpr int kHandleSize = 5;

enum TAlignMode : int { amLeft, amTop, amRight, amBottom, amCentreHorizontally, amCentreVertically };

// The designer's selection controller: the selected objects, the frame around them with eight
// grab handles, moving the selection by dragging the frame or an object, resizing the current
// object by a handle, snapping to a grid step, aligning and centring. It is geometry only, in
// page coordinates; the page widget draws frame and handles and feeds the mouse in. The objects
// are borrowed from the designer, which clears the selection before it frees any of them.
class TModificatore {
 public:
  // Opens the object menu at a page point (a right-button release on the frame or an object).
  using MenuHandler = std::function<void(QPoint pagePoint)>;

  explicit TModificatore(QSize pageSize, MenuHandler objectMenu = {});

  void Select(TOggetto* object);
  void AddToSelection(TOggetto* object);
  // Empties the selection and hides the frame.
  void Clear();
  const std::vector<TOggetto*>& GetSelection() const { return selection_; }
  TOggetto* Current() const { return current_; }

  // The bounding box of the selection; handles placed enabled.
  void FitFrame();
  QRect Frame() const { return frame_; }
  // The 5 x 5 square of a handle, centred on its point of the frame.
  QRect HandleRect(int tag) const;
  bool HandlesEnabled() const { return handlesEnabled_; }
  // The enabled handle under a page point, or -1.
  int HandleAt(QPoint pagePoint) const;

  void ShowFrame() { visible_ = true; }
  void HideFrame() { visible_ = false; }
  bool IsFrameVisible() const { return visible_; }

  void SetGridStep(int x, int y);
  void SetLiveDrag(bool live) { liveDrag_ = live; }
  bool LiveDrag() const { return liveDrag_; }
  void SetPageSize(QSize size) { pageSize_ = size; }

  void Align(int mode);

  // A press on the frame or on an object's body whose top left on the page is senderOrigin.
  void FrameMouseDown(Qt::MouseButton button, QPoint pagePoint, QPoint senderOrigin);
  void FrameMouseMove(Qt::MouseButtons held, QPoint pagePoint);
  void FrameMouseUp(Qt::MouseButton button, QPoint pagePoint);
  void HandleMouseMove(int tag, Qt::MouseButtons held, QPoint pagePoint);
  void HandleMouseUp(int tag, Qt::MouseButton button);

 private:
  void PlaceHandles(bool disabled);
  void MoveSelection();

  QSize pageSize_;
  MenuHandler objectMenu_;
  std::vector<TOggetto*> selection_;
  TOggetto* current_ = nullptr;
  QRect frame_;
  bool handlesEnabled_ = true;
  bool visible_ = false;
  QPoint grab_;
  QPoint frameOrigin_;
  QPoint startPosition_;
  int gridX_ = 1;
  int gridY_ = 1;
  bool liveDrag_ = true;
};

// v moved toward zero onto a multiple of step.
int SnapToGrid(int value, int step);

}  // namespace ravelo
