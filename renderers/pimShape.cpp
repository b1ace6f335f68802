#include "renderers/pimShape.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderers/GradientFill.h"
#include "renderers/ShapeOutline.h"

namespace ravelo {

// One paint of a vector shape. It keeps the pen and brush the drawing calls use, which the
// outline, gradient and vector steps change one after the other as a device context would.
class TpimShape::Painting {
 public:
  Painting(const TpimShape& shape, QPainter& painter)
      : s_(shape),
        p_(painter),
        box_(ComputeShapeBox(shape.Width(), shape.Height(), shape.pen_.width, shape.shape_)),
        pen_(shape.pen_),
        brush_(shape.brush_) {}

  void Run() {
    if (s_.shape_ == pstUser)
      UserShapes();
    else
      Outline(BuildShapeOutline(s_.shape_, box_));
    if (s_.byUser_) {
      if (s_.OnUserDraw) s_.OnUserDraw(s_, p_);
    } else {
      Caption();
    }
    if (s_.selected_) SelectionMarker();
  }

 private:
  void Apply() { UsePenAndBrush(p_, pen_, brush_); }

  void Outline(const TShapeOutline& outline) {
    if (s_.gradient_) {
      brush_.style = TBrushStyle::bsSolid;
      ClippedGradient(ClipRegion(outline.clip));
      brush_.style = TBrushStyle::bsClear;
      pen_ = s_.pen_;
    }
    Apply();
    for (const TShapeFigure& figure : outline.figures) DrawFigure(p_, figure);
  }

  void ClippedGradient(const QRegion& region) {
    p_.save();
    p_.setClipRegion(region, Qt::IntersectClip);
    GradientFill(p_, s_.fillDirection_, s_.Width(), s_.Height(), s_.brush_.color, s_.gradientColor_);
    p_.restore();
    pen_.style = TPenStyle::psSolid;
  }

  // A fraction of the box's extent from its origin. Points far outside the box are brought
  // within a million pixels of it: they still reach out in the same direction, and the
  // painter is never handed coordinates it would take minutes to rasterise.
  static int MapFraction(int origin, int extent, double fraction) {
    constexpr double kFar = 1 << 20;
    return origin + RoundHalfEven(std::clamp(extent * fraction, -kFar, kFar));
  }

  void UserShapes() {
    const TShapeBox& b = box_;
    for (int i = 0; i < s_.vectorCount_; ++i) {
      const TUserVector& v = s_.vectors_[static_cast<std::size_t>(i)];
      std::vector<QPoint> points;
      for (const TVectorPoint& f : v.points)
        points.emplace_back(MapFraction(b.L, b.R - b.L, f.x), MapFraction(b.T, b.B - b.T, f.y));
      if (v.style.polyline) {
        UseVectorStyle(v.style);
        DrawPolyline(p_, points);
        continue;
      }
      // A closed vector needs an area to clip a gradient to.
      if (s_.gradient_ && points.size() >= 3) {
        brush_.style = TBrushStyle::bsSolid;
        ClippedGradient(PolygonRegion(points));
      }
      UseVectorStyle(v.style);
      DrawPolygon(p_, points);
    }
  }

  void UseVectorStyle(const TVectorStyle& style) {
    pen_ = style.pen;
    brush_ = style.brush;
    Apply();
  }

  // The caption is drawn straight onto the painter, so it blends like any text and keeps
  // every colour.
  void Caption() {
    const QString text = QString::fromStdString(s_.caption_);
    if (text.isEmpty()) return;
    const QFont& font = s_.font_.font;
    const QFontMetrics metrics(font, p_.device());
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    int x = tw > box_.R ? 5 : (s_.Width() - tw) / 2;
    int y = th > box_.B ? 5 : (s_.Height() - th) / 2;
    if (!s_.captionCentered_) {
      x = s_.captionX_;
      y = s_.captionY_;
    }
    p_.save();
    p_.translate(x, y);
    p_.rotate(-s_.captionAngle_);
    p_.setFont(font);
    p_.setPen(ToQColor(s_.font_.color));
    p_.drawText(0, metrics.ascent(), text);
    p_.restore();
  }

  // A red square with a black border at the box's centre, drawn with the pen width and style
  // the last drawing step left; a clear brush turns solid when it takes the red.
  void SelectionMarker() {
    brush_.color = clRed;
    if (brush_.style == TBrushStyle::bsClear) brush_.style = TBrushStyle::bsSolid;
    pen_.color = clBlack;
    Apply();
    const int cx = box_.L + box_.W2, cy = box_.T + box_.H2;
    DrawRectangle(p_, cx - 4, cy - 4, cx + 4, cy + 4);
  }

  const TpimShape& s_;
  QPainter& p_;
  const TShapeBox box_;
  TPen pen_;
  TBrush brush_;
};

TpimShape::TpimShape() : TControlModel(65, 65) {}

void TpimShape::PaintControl(QPainter& painter) const { Painting(*this, painter).Run(); }

void TpimShape::SetPen(const TPen& pen) {
  if (Assign(pen_, pen)) Invalidate();
}

void TpimShape::SetBrush(const TBrush& brush) {
  if (Assign(brush_, brush)) Invalidate();
}

void TpimShape::SetGradientColor(TColor color) {
  if (Assign(gradientColor_, color)) RepaintNow();
}

void TpimShape::SetGradient(bool gradient) {
  if (Assign(gradient_, gradient)) RepaintNow();
}

void TpimShape::SetShape(TpimShapeType shape) {
  if (shape < pstRectangle || shape > pstUser) return;
  if (Assign(shape_, shape)) Invalidate();
}

void TpimShape::SetFillDirection(TpimFillDirection direction) {
  if (direction < pgdUp || direction > pgdLeftRight) return;
  if (Assign(fillDirection_, direction)) RepaintNow();
}

void TpimShape::SetFont(const TFont& font) {
  if (Assign(font_, font)) Invalidate();
}

void TpimShape::SetCaption(const std::string& caption) {
  if (Assign(caption_, caption)) Invalidate();
}

void TpimShape::SetCaptionX(int x) {
  if (Assign(captionX_, x)) Invalidate();
}

void TpimShape::SetCaptionY(int y) {
  if (Assign(captionY_, y)) Invalidate();
}

void TpimShape::SetCaptionCentered(bool centered) {
  if (Assign(captionCentered_, centered)) Invalidate();
}

void TpimShape::SetCaptionAngle(int angle) {
  if (Assign(captionAngle_, angle)) Invalidate();
}

void TpimShape::SetByUser(bool byUser) {
  if (Assign(byUser_, byUser)) Invalidate();
}

void TpimShape::SetMouseMode(TShapeMouseMode mode) {
  if (mode >= mmfixed && mode <= mmRotateText) mouseMode_ = mode;
}

void TpimShape::SetPolyLineMode(bool polyline) {
  if (Assign(polyLineMode_, polyline)) Invalidate();
}

void TpimShape::SetSelected(bool selected) {
  if (Assign(selected_, selected)) Invalidate();
}

void TpimShape::SetUserVectors(const TStringList& lines) {
  userVectors_ = TStringList(lines.Texts());
  // The store holds 16 vectors; further lines are kept in the list but not drawn.
  vectorCount_ = std::min(lines.Count(), kMaxUserVectors);
  const TVectorStyle own{pen_, brush_, polyLineMode_};
  for (int i = 0; i < vectorCount_; ++i) ParseUserVector(lines[i], own, vectors_[static_cast<std::size_t>(i)]);
  Invalidate();
}

void TpimShape::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && !(shift & ssShift)) {
    dragging_ = true;
    dragX_ = mouseMode_ == mmSizeObject ? Width() - x : x;
    dragY_ = mouseMode_ == mmSizeObject ? Height() - y : y;
  }
  TControlModel::MouseDown(button, shift, x, y);
}

void TpimShape::MouseMove(TShiftState shift, int x, int y) {
  if (activeMouse_ && dragging_) {
    switch (mouseMode_) {
      case mmMoveObject: SetBounds(Left() + x - dragX_, Top() + y - dragY_, Width(), Height()); break;
      case mmSizeObject: SetBounds(Left(), Top(), x + dragX_, y + dragY_); break;
      case mmMoveText:
        SetCaptionCentered(false);
        SetCaptionX(x);
        SetCaptionY(y);
        break;
      case mmRotateText: {
        SetCaptionCentered(false);
        const int dx = x - Width() / 2;
        const int dy = Height() / 2 - y;
        const double degrees = std::atan2(dy, dx == 0 ? 1 : dx) * 180 / std::numbers::pi;
        SetCaptionAngle(static_cast<int>(std::lround(degrees)));
        break;
      }
      case mmfixed: break;
    }
  }
  TControlModel::MouseMove(shift, x, y);
}

void TpimShape::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  dragging_ = false;
  TControlModel::MouseUp(button, shift, x, y);
}

}  // namespace ravelo
