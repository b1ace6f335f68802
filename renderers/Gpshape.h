#pragma once

#include <QImage>
#include <QPoint>

#include <vector>

#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"
#include "renderers/RendererWidget.h"

namespace ravelo {

// Names and order are stored in schema files.
enum TGPShapeType : int {
  gstRectangle, gstSquare, gstRoundRect, gstRoundSquare, gstEllipse, gstCircle, gstDiamond, gstStar, gstPolyGon,
  gstTriangleLeft, gstTriangleRight, gstTriangleUp, gstTriangleDown
};
enum TSurfaceType : int {
  stBrushTransparent, stBrushOpaque, stBrushImage, stGradientFill, stBrush50PercentOpaque, stBrush25PercentOpaque
};
enum TFillDirection : int { gdUp, gdDown, gdLeft, gdRight };
enum TShadowOrient : int { soNone, soLowerRight, soUpperRight, soUpperLeft, soLowerLeft };
enum TShadowFill : int { sfSolid, sf25Percent, sf50Percent };
enum TAlign : int { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The body and shadow rectangles of a many-shape (the shadow empty without one).
struct TShapeRects {
  TRect body;
  TRect shadow;
};

// The star and polygon parameters of a many-shape.
struct TStarSpec {
  int vectors = 10;
  int inVectorPercent = 50;
  int startingAngle = 90;
};

TShapeRects CalcShadowRects(TGPShapeType shape, TShadowOrient orient, int width, int height, int outlineWidth,
                            int depth);
// The vertices of the diamond, triangle, star and polygon kinds placed at (left, top) in a
// w x h box; empty for the other kinds.
std::vector<QPoint> ManyShapeVertices(TGPShapeType shape, int left, int top, int w, int h, const TStarSpec& star);

// A geometric shape filling its box: rectangles, squares, rounded ones, ellipses, circles, a
// diamond, stars, polygons and triangles, with an outline, a surface (transparent, opaque,
// tiled picture, gradient, or a 50 % or 25 % stipple), a hatch over the surface and an
// optional solid or stippled drop shadow. The designer's shape object draws itself with one.
class TManyShape : public TControlModel {
 public:
  TManyShape();

  TGPShapeType Shape() const { return shape_; }
  // A square kind takes Align alNone; a star gets sane star parameters.
  void SetShape(TGPShapeType shape);
  TAlign Align() const { return align_; }
  // With an alignment the square kinds become their rectangular kinds.
  void SetAlign(TAlign align);
  TSurfaceType SurfaceType() const { return surfaceType_; }
  void SetSurfaceType(TSurfaceType type);
  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor color);
  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor color);
  TBrushStyle Pattern() const { return pattern_; }
  void SetPattern(TBrushStyle pattern);
  TColor GradientToColor() const { return gradientToColor_; }
  void SetGradientToColor(TColor color);
  TFillDirection FillDirection() const { return fillDirection_; }
  void SetFillDirection(TFillDirection direction);
  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);  // a null image empties it
  TColor OutlineColor() const { return outline_.color; }
  void SetOutlineColor(TColor color);
  TPenStyle OutlineStyle() const { return outline_.style; }
  void SetOutlineStyle(TPenStyle style);
  int OutlineWidth() const { return outline_.width; }
  void SetOutlineWidth(int width);
  int RoundPerc() const { return roundPerc_; }
  void SetRoundPerc(int percent);
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor color);
  int ShadowDepth() const { return shadowDepth_; }
  // Accepted from 0 up to half the width and half the height.
  void SetShadowDepth(int depth);
  TShadowOrient ShadowOrient() const { return shadowOrient_; }
  void SetShadowOrient(TShadowOrient orient);
  TShadowFill ShadowFill() const { return shadowFill_; }
  void SetShadowFill(TShadowFill fill);
  int Vectors() const { return star_.vectors; }
  void SetVectors(int vectors);  // 3 to 100
  int InVectorPercent() const { return star_.inVectorPercent; }
  void SetInVectorPercent(int percent);  // 0 to 100
  int StartingAngle() const { return star_.startingAngle; }
  void SetStartingAngle(int degrees);  // 0 to 359

 protected:
  void AdjustBounds(int& width, int& height) override;

 private:
  class Painting;
  void PaintControl(QPainter& painter) const override;
  // The square kinds stay square (no wider than high) while not aligned.
  void Normalize();

  TGPShapeType shape_ = gstRectangle;
  TAlign align_ = alNone;
  TSurfaceType surfaceType_ = stBrushOpaque;
  TColor backColor_ = clWhite;
  TColor foreColor_ = clBlack;
  TBrushStyle pattern_ = TBrushStyle::bsClear;
  TColor gradientToColor_ = clBlack;
  TFillDirection fillDirection_ = gdUp;
  QImage image_;
  TPen outline_;
  int roundPerc_ = 25;
  TColor shadowColor_ = clBlack;
  int shadowDepth_ = 5;
  TShadowOrient shadowOrient_ = soNone;
  TShadowFill shadowFill_ = sfSolid;
  TStarSpec star_;
};

using TManyShapeWidget = TModelWidget<TManyShape>;

}  // namespace ravelo
