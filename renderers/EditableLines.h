#pragma once

#include <QPoint>

#include <array>
#include <vector>

#include "foundation/Exception.h"
#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"
#include "renderers/RendererWidget.h"

namespace ravelo {

// The courses of a line; schema files store the ordinals.
enum TEditableLineDirection : int {
  drUpDown, drLeftRight, drTopLeftBottomRight, drTopRightBottomLeft, drHStepTopRightBottomLeft,
  drVStepTopLeftBottomRight, drHStepTopLeftBottomRight, drVStepTopRightBottomLeft
};

// An operation refused because a value is out of its range.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// What a line draws: the points of the line itself and its arrow heads, each a tip and two
// base points.
struct TLineGeometry {
  std::vector<QPoint> line;
  std::vector<std::array<QPoint, 3>> heads;
};

// The line of a w x h box: arrow heads a1 (start) and a2 (end) pixels long when above 0, the
// elbow of the step courses at cutter percent. A diagonal in a box without width or height
// is drawn straight (vertical or horizontal).
TLineGeometry ComputeLineGeometry(TEditableLineDirection direction, int w, int h, int a1, int a2, int penWidth,
                                  int cutter);

// A line across its box in one of eight courses, with optional filled arrow heads; the elbow
// of a step line can be dragged when the line is editable. The designer's line and arrow
// object draws itself with one.
class TEditableLine : public TControlModel {
 public:
  TEditableLine();

  TEditableLineDirection Direction() const { return direction_; }
  void SetDirection(TEditableLineDirection direction);  // values outside the courses are ignored
  int ArrowFactor1() const { return arrowFactor1_; }
  void SetArrowFactor1(int size);
  int ArrowFactor2() const { return arrowFactor2_; }
  void SetArrowFactor2(int size);
  int Cutter() const { return cutter_; }
  // Throws EInvalidOperation "Il numero deve essere nel range 0-100" outside 0 to 100.
  void SetCutter(int percent);
  const TPen& Pen() const { return pen_; }
  void SetPen(const TPen& pen);
  bool EditableAtRuntime = false;

  // Shows the resize cursor over the elbow and drags it with the left button; OnMouseMove is
  // called only while the cursor is the default one.
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  void PaintControl(QPainter& painter) const override;
  // Follows the mouse along one axis of a step line.
  void DragElbow(TShiftState shift, int at, int extent, TCursor resize);

  TEditableLineDirection direction_ = drUpDown;
  int arrowFactor1_ = 0;
  int arrowFactor2_ = 0;
  int cutter_ = 50;
  TPen pen_;
};

using TEditableLineWidget = TModelWidget<TEditableLine>;

}  // namespace ravelo
