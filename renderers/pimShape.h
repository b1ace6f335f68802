#pragma once

#include <array>
#include <functional>
#include <string>

#include "foundation/StringList.h"
#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"
#include "renderers/RendererWidget.h"
#include "renderers/UserVector.h"

namespace ravelo {

// The vector shape kinds. Schema files store the ordinals, so names and order are fixed.
enum TpimShapeType : int {
  pstRectangle, pstSquare, pstRoundRect, pstRoundSquare, pstEllipse, pstCircle, pstValve, pstValveUp,
  pstHouse, pstTriangleRight, pstTriangleUp, pstTriangleLeft, pstTriangleDown, pstArrowRight, pstArrowUp,
  pstArrowLeft, pstArrowDown, pstArrowUpDown, pstArrowLeftRight, pstDiamond, pstOctagon, pstHexagon,
  pstHexagonFlat, pstUBarUp, pstUBarLeft, pstUBarDown, pstUBarRight, pstChairLeft, pstChairRight,
  pstBowlLeft, pstBowlRight, pstBowlDown, pstBowlUp, pstIBar, pstHBar, pst4Point, pstWaggle,
  pstCloudLeft, pstCloudRight, pstDoubleOval, pstDoubleOvalV, pstTorus, pstFrame, pstFrameNarrow,
  pstLBarUpLeft, pstLBarUpRight, pstLBarLeft, pstLBarRight, pst2HoleHoriz, pst2HoleVert,
  pstCubeUpRight, pstCubeUpLeft, pstCubeDownRight, pstCubeDownLeft, pstCubeHalf, pstRoofRight,
  pstRoofLeft, pstRoofFront, pstRoofBack, pstPyramid, pstMoret, pstZ, pstN, pstMatta, pstPistacheTop,
  pstPistacheBottom, pstPistacheLeft, pstPistacheRight, pst1Hole, pst1HoleBig, pstflower,
  pstFatArrowUp, pstFatArrowLeft, pstFatArrowDown, pstFatArrowRight, pstUser
};

// The gradient directions of a vector shape.
enum TpimFillDirection : int {
  pgdUp, pgdDown, pgdLeft, pgdRight, pgdRectOut, pgdRectIn, pgdHorizCenter, pgdVertCenter, pgdCircOut,
  pgdCircIn, pgdNWSE, pgdNESW, pgdSENW, pgdSWNE, pgdUright, pgdULeft, pgdUUp, pgdUDown, pgdRCMix,
  pgdRCModulo, pgdQuatro, pgdDuo, pgdLNE, pgdLNW, pgdUpDown, pgdLeftRight
};

enum TShapeMouseMode : int { mmfixed, mmMoveObject, mmSizeObject, mmMoveText, mmRotateText };

// A vector shape: one of 75 geometric outlines, or the user vectors, inside its own
// rectangle, filled with its brush or a two-colour gradient clipped to the shape, with an
// optional turned caption and a selection marker. The vector object of the designer draws
// itself with one.
class TpimShape : public TControlModel {
 public:
  TpimShape();

  // Repaints at once (the vector object calls it after moving the shape).
  void Redraw() { RepaintNow(); }

  const TPen& Pen() const { return pen_; }
  void SetPen(const TPen& pen);
  const TBrush& Brush() const { return brush_; }
  void SetBrush(const TBrush& brush);
  TColor GradientColor() const { return gradientColor_; }
  void SetGradientColor(TColor color);
  bool Gradient() const { return gradient_; }
  void SetGradient(bool gradient);
  TpimShapeType Shape() const { return shape_; }
  void SetShape(TpimShapeType shape);  // values outside the kinds are ignored
  TpimFillDirection FillDirection() const { return fillDirection_; }
  void SetFillDirection(TpimFillDirection direction);  // values outside the directions are ignored

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int CaptionX() const { return captionX_; }
  void SetCaptionX(int x);
  int CaptionY() const { return captionY_; }
  void SetCaptionY(int y);
  bool CaptionCentered() const { return captionCentered_; }
  void SetCaptionCentered(bool centered);
  int CaptionAngle() const { return captionAngle_; }  // degrees, counter-clockwise
  void SetCaptionAngle(int angle);
  bool ByUser() const { return byUser_; }
  void SetByUser(bool byUser);
  // Called at the end of a paint instead of the caption when ByUser is set.
  std::function<void(const TpimShape&, QPainter&)> OnUserDraw;

  bool ActiveMouse() const { return activeMouse_; }
  void SetActiveMouse(bool active) { activeMouse_ = active; }
  TShapeMouseMode MouseMode() const { return mouseMode_; }
  void SetMouseMode(TShapeMouseMode mode);
  bool PolyLineMode() const { return polyLineMode_; }
  void SetPolyLineMode(bool polyline);
  bool Selected() const { return selected_; }
  void SetSelected(bool selected);

  const TStringList& UserVectors() const { return userVectors_; }
  // Keeps a copy of the lines and parses the first 16 into the vector store.
  void SetUserVectors(const TStringList& lines);
  int VectorCount() const { return vectorCount_; }
  const TUserVector& Vector(int index) const { return vectors_.at(static_cast<std::size_t>(index)); }

  // Stored for the designer only.
  std::string GroupName, ConnectorN, ConnectorS, ConnectorE, ConnectorW;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool Dragging() const { return dragging_; }

 private:
  class Painting;
  void PaintControl(QPainter& painter) const override;

  TPen pen_;
  TBrush brush_;
  TpimShapeType shape_ = pstRectangle;
  TpimFillDirection fillDirection_ = pgdUp;
  TColor gradientColor_ = clBlack;
  bool gradient_ = false;
  TFont font_;
  std::string caption_;
  int captionAngle_ = 0;
  int captionY_ = 0;
  int captionX_ = 0;
  bool captionCentered_ = true;
  bool byUser_ = false;
  bool activeMouse_ = false;
  TShapeMouseMode mouseMode_ = mmfixed;
  bool polyLineMode_ = false;
  bool selected_ = false;
  TStringList userVectors_;
  int vectorCount_ = 0;
  std::array<TUserVector, kMaxUserVectors> vectors_;
  bool dragging_ = false;
  int dragX_ = 0;
  int dragY_ = 0;
};

using TpimShapeWidget = TModelWidget<TpimShape>;

}  // namespace ravelo
