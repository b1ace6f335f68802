#pragma once

#include <functional>

class QPainter;

namespace ravelo {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;
enum class TCursor { crDefault, crSizeWE, crSizeNS };

// Base of the drawing controls: a model with bounds in its parent's coordinates that paints
// itself on any QPainter, on any thread, keeping no state between paints. A view (the widget
// that shows the model) is told when the model wants a repaint, moved or changed its cursor.
class TControlModel {
 public:
  class View {
   public:
    virtual ~View() = default;
    virtual void Invalidate() = 0;     // repaint when convenient
    virtual void RepaintNow() = 0;     // repaint before returning
    virtual void BoundsChanged() = 0;  // Left, Top, Width or Height changed
    virtual void CursorChanged() = 0;
  };

  TControlModel(int width, int height) : width_(width), height_(height) {}
  virtual ~TControlModel() = default;
  TControlModel(const TControlModel&) = delete;
  TControlModel& operator=(const TControlModel&) = delete;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Negative sizes become 0.
  void SetBounds(int left, int top, int width, int height);
  void SetSize(int width, int height) { SetBounds(left_, top_, width, height); }

  // Paints the control with (0, 0) at its top-left corner, clipped to its bounds and
  // without antialiasing; the painter's state is the same afterwards.
  void Paint(QPainter& painter) const;

  // Mouse input in control coordinates; the base fires the matching event when one is set.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  std::function<void(TMouseButton, TShiftState, int, int)> OnMouseDown;
  std::function<void(TShiftState, int, int)> OnMouseMove;
  std::function<void(TMouseButton, TShiftState, int, int)> OnMouseUp;

  TCursor Cursor() const { return cursor_; }
  void SetView(View* view) { view_ = view; }

 protected:
  void Invalidate();
  void RepaintNow();
  void SetCursor(TCursor cursor);
  // Stores value in field and says whether it changed; setters repaint only then.
  template <class T>
  static bool Assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
  }
  virtual void PaintControl(QPainter& painter) const = 0;
  // Lets a control correct new bounds before they are stored.
  virtual void AdjustBounds(int& width, int& height) {}

 private:
  View* view_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_;
  int height_;
  TCursor cursor_ = TCursor::crDefault;
};

}  // namespace ravelo
