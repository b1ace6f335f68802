/*
 * Paints a colour gradient over a w x h area as a series of plain figures. GradientFill decides
 * which of its two colours comes first, wraps the painter in a Steps object and hands that to one
 * helper for the direction; PaintStraightBands does the same for strips alone. The helper works
 * out the geometry of step k, and Steps draws it in the colour that GradientStepColor gives.
 * Helpers with shrinking figures depend on drawing order, because later steps cover the middle of
 * earlier ones. The pen set by Steps is not restored afterwards.
 */
#include "renderers/GradientFill.h"

#include <QPainter>

#include <vector>

namespace ravelo {
namespace {

// The cast cuts towards zero, so 2.9 gives 2 and -0.5 gives 0; negative positions therefore do not
// round down.
int Trunc(double v) { return static_cast<int>(v); }

QPoint Pt(double x, double y) { return QPoint(Trunc(x), Trunc(y)); }

// Paints the steps of one fill: rectangles with the brush only, other figures without an
// outline, each in the colour of its step.
class Steps {
 public:
  // Only a reference to the painter is kept, so it must outlive this object. Both colours must
  // already be plain RGB, because the step arithmetic reads their bytes.
  Steps(QPainter& painter, TColor startRGB, TColor endRGB) : p_(painter), start_(startRGB), end_(endRGB) {
    p_.setPen(Qt::NoPen);
  }

  // The colour goes straight to FillRectangle, while the figures below set it as the painter's
  // brush first.
  void Fill(int k, int n, int x1, int y1, int x2, int y2) { FillRectangle(p_, x1, y1, x2, y2, Color(k, n)); }
  void Polygon(int k, int n, const std::vector<QPoint>& points) {
    Use(k, n);
    DrawPolygon(p_, points);
  }
  void Ellipse(int k, int n, int x1, int y1, int x2, int y2) {
    Use(k, n);
    DrawEllipse(p_, x1, y1, x2, y2);
  }
  void RoundRect(int k, int n, int x1, int y1, int x2, int y2, int cw, int ch) {
    Use(k, n);
    DrawRoundRect(p_, x1, y1, x2, y2, cw, ch);
  }
  void Rectangle(int k, int n, int x1, int y1, int x2, int y2) {
    Use(k, n);
    DrawRectangle(p_, x1, y1, x2, y2);
  }

 private:
  QColor Color(int k, int n) const { return ToQColor(GradientStepColor(start_, end_, k, n)); }
  void Use(int k, int n) { p_.setBrush(Color(k, n)); }

  QPainter& p_;
  TColor start_;
  TColor end_;
};

void NestedFigures(Steps& s, int w, int h, bool ellipses) {
  // Each side moves in by 1/255 of half the size a step. The move comes before drawing, so step 0
  // is already one step in. With w = 510, sx is 1: step 0 spans x 1 to 511 and step 255 has closed
  // to 256 on both sides.
  const double sx = w / 2.0 / 255, sy = h / 2.0 / 255;
  double x1 = 0, y1 = 0, x2 = w + 2, y2 = h + 2;
  for (int k = 0; k <= 255; ++k) {
    x1 += sx, y1 += sy, x2 -= sx, y2 -= sy;
    if (ellipses)
      s.Ellipse(k, 255, Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2));
    else
      s.Fill(k, 255, Trunc(x1), Trunc(y1), Trunc(x2), Trunc(y2));
  }
}

// One-pixel bands from both sides to the middle; the far band is the mirrored column (row).
void CentreBands(Steps& s, int w, int h, bool columns) {
  // The number of steps follows the size instead of 255. For w = 101, half is 50 and both fills of
  // the last step hit column 50. For w = 100 the last step repaints columns 50 and 49 in the end
  // colour. For w = 1, half is 0 and GradientStepColor returns the start colour.
  const int half = (columns ? w : h) / 2;
  for (int c = 0; c <= half; ++c) {
    if (columns) {
      s.Fill(c, half, c, 0, c + 1, h);
      s.Fill(c, half, w - c - 1, 0, w - c, h);
    } else {
      s.Fill(c, half, 0, c, w, c + 1);
      s.Fill(c, half, 0, h - c - 1, w, h - c);
    }
  }
}

// The two walkers of a diagonal band: P along one edge from the start corner, Q along the
// other, each turning at the far corner.
QPoint DiagonalWalk(TpimFillDirection d, bool walkerP, double t, int w, int h) {
  // t is the distance walked from the start corner, from 0 to w + h. For pgdNWSE with w = 100 and
  // h = 50, t = 30 puts P at (30, 0) and Q at (0, 30); at t = 120 both have turned, to (99, 20)
  // and (70, 49).
  const double r = w - 1, b = h - 1;
  switch (d) {
    case pgdNWSE:
      if (walkerP) return t < w ? Pt(t, 0) : Pt(r, t - w);
      return t < h ? Pt(0, t) : Pt(t - h, b);
    case pgdNESW:
      if (walkerP) return t < h ? Pt(r, t) : Pt(r - (t - h), b);
      return r - t > 0 ? Pt(r - t, 0) : Pt(0, t - r);
    case pgdSENW:
      if (walkerP) return b - t > 0 ? Pt(r, b - t) : Pt(r + b - t, 0);
      return r - t > 0 ? Pt(r - t, b) : Pt(0, b + r - t);
    default:  // pgdSWNE
      if (walkerP) return b - t > 0 ? Pt(0, b - t) : Pt(t - b, 0);
      return t < w ? Pt(t, b) : Pt(r, b - (t - w));
  }
}

void DiagonalBands(Steps& s, TpimFillDirection d, int w, int h) {
  const double step = (w + h) / 255.0;
  // The loop stops at 254 because each band also needs the walkers at k + 1: the far edge of the
  // last band is at 255 * step = w + h.
  for (int k = 0; k <= 254; ++k) {
    const double a = k * step, b = (k + 1) * step;
    // P at a, P at b, Q at b, Q at a: this order goes round the band, whereas swapping the last
    // two would make its edges cross.
    s.Polygon(k, 255, {DiagonalWalk(d, true, a, w, h), DiagonalWalk(d, true, b, w, h), DiagonalWalk(d, false, b, w, h),
                       DiagonalWalk(d, false, a, w, h)});
  }
}

// Eight-point bands bent round three sides, open towards one side.
void UBands(Steps& s, TpimFillDirection d, int w, int h) {
  const bool sideways = d == pgdUright || d == pgdULeft;
  // The axis that closes in from two sides gets half steps, the other one full steps, so both run
  // out at step 255.
  const double sx = sideways ? w / 255.0 : w / 2.0 / 255;
  const double sy = sideways ? h / 2.0 / 255 : h / 255.0;
  const double r = w - 1, b = h - 1;
  for (int k = 0; k <= 255; ++k) {
    const double xi = k * sx, yi = k * sy, xj = (k + 1) * sx, yj = (k + 1) * sy;
    switch (d) {
      case pgdUright:
        // The first four points trace the outer U at step k, the last four return along the inner
        // U at step k + 1. With w = 255 and h = 510, step 10 has its outer bar at x = 10 and its
        // inner one at x = 11.
        s.Polygon(k, 255, {Pt(r, yi), Pt(xi, yi), Pt(xi, b - yi), Pt(r, b - yi), Pt(r, b - yj), Pt(xj, b - yj),
                           Pt(xj, yj), Pt(r, yj)});
        break;
      case pgdULeft:
        s.Polygon(k, 255, {Pt(0, yi), Pt(r - xi, yi), Pt(r - xi, b - yi), Pt(0, b - yi), Pt(0, b - yj),
                           Pt(r - xj, b - yj), Pt(r - xj, yj), Pt(0, yj)});
        break;
      case pgdUUp:
        s.Polygon(k, 255, {Pt(xi, 0), Pt(xi, b - yi), Pt(r - xi, b - yi), Pt(r - xi, 0), Pt(r - xj, 0),
                           Pt(r - xj, b - yj), Pt(xj, b - yj), Pt(xj, 0)});
        break;
      default:  // pgdUDown
        s.Polygon(k, 255, {Pt(xi, b), Pt(xi, yi), Pt(r - xi, yi), Pt(r - xi, b), Pt(r - xj, b), Pt(r - xj, yj),
                           Pt(xj, yj), Pt(xj, b)});
        break;
    }
  }
}

// Six-point bands along the bottom edge and one side.
void LBands(Steps& s, bool towardsEast, int w, int h) {
  const double sx = w / 255.0, sy = h / 255.0;
  const double r = w - 1, b = h - 1;
  for (int k = 0; k <= 255; ++k) {
    const double xi = k * sx, yi = k * sy, xj = (k + 1) * sx, yj = (k + 1) * sy;
    // The corner of the L climbs from the bottom towards the opposite top corner. With w = h =
    // 255, step 100 has it at (100, 154) going east and at (154, 154) going west.
    if (towardsEast)
      s.Polygon(k, 255, {Pt(xi, 0), Pt(xi, b - yi), Pt(r, b - yi), Pt(r, b - yj), Pt(xj, b - yj), Pt(xj, 0)});
    else
      s.Polygon(k, 255, {Pt(r - xi, 0), Pt(r - xi, b - yi), Pt(0, b - yi), Pt(0, b - yj), Pt(r - xj, b - yj), Pt(r - xj, 0)});
  }
}

// Two rectangles a step, running in opposite directions in the two halves.
void SplitBands(Steps& s, bool upDown, int w, int h) {
  for (int k = 0; k <= 255; ++k) {
    if (upDown) {
      const double sy = h / 255.0;
      const int half = w / 2;
      // With h = 510, step 0 covers y 0 to 2 in the left half and 507 to 509 in the right half, so
      // the same colour starts at opposite ends.
      s.Fill(k, 255, 0, Trunc(k * sy), half, Trunc((k + 1) * sy));
      s.Fill(k, 255, half, Trunc((h - 1) - (k + 1) * sy), w - 1, Trunc((h - 1) - k * sy));
    } else {
      const double sx = w / 255.0;
      const int half = h / 2;
      s.Fill(k, 255, Trunc(k * sx), 0, Trunc((k + 1) * sx), half);
      s.Fill(k, 255, Trunc((w - 1) - (k + 1) * sx), half, Trunc((w - 1) - k * sx), h - 1);
    }
  }
}

void Rings(Steps& s, bool modulo, int w, int h) {
  const double sx = w / 2.0 / 255, sy = h / 2.0 / 255;
  for (int k = 0; k <= 255; ++k) {
    const int x1 = Trunc(k * sx), y1 = Trunc(k * sy), x2 = Trunc(w - k * sx), y2 = Trunc((h - 1) - k * sy);
    // With modulo, the figure changes every ten steps: 0 to 9 rounded, 10 to 19 elliptical.
    // Otherwise the outer 63 steps are rounded and the rest are ellipses.
    const bool rounded = modulo ? (k / 10) % 2 == 0 : k <= 62;
    if (rounded) {
      // The corner size is a quarter of the current figure, so it shrinks with it: w = 510 at step
      // 50 gives 410 / 4 = 102. Step 0 has square corners and so also covers the corners of the
      // area.
      const int cw = k == 0 ? 0 : Trunc(w - 2 * k * sx) / 4;
      const int ch = k == 0 ? 0 : Trunc(h - 2 * k * sy) / 4;
      s.RoundRect(k, 255, x1, y1, x2, y2, cw, ch);
    } else {
      s.Ellipse(k, 255, x1, y1, x2, y2);
    }
  }
}

// Rectangles shrinking towards the centres of the four quarters, or of the two halves.
void Quarters(Steps& s, bool four, int w, int h) {
  const int hw = w / 2, hh = h / 2;
  for (int k = 0; k <= 255; ++k) {
    // f grows to a quarter of the width, the distance from a half's edge to its centre. With w =
    // 200 the two columns start at 0 to 101 and 99 to 199, overlapping in the middle, and end at
    // 50 to 51 and 149 to 149.
    const double f = static_cast<double>(k) * w / 4.0 / 255;
    if (four) {
      const double g = static_cast<double>(k) * h / 4.0 / 255;
      s.Rectangle(k, 255, Trunc(f), Trunc(g), Trunc(hw + 1 - f), Trunc(hh + 1 - g));
      s.Rectangle(k, 255, Trunc(f + hw - 1), Trunc(g), Trunc(w - 1 - f), Trunc(hh + 1 - g));
      s.Rectangle(k, 255, Trunc(f), Trunc(g + hh - 1), Trunc(hw + 1 - f), Trunc(h - 1 - g));
      s.Rectangle(k, 255, Trunc(f + hw - 1), Trunc(g + hh - 1), Trunc(w - 1 - f), Trunc(h - 1 - g));
    } else {
      const double g = static_cast<double>(k) * h / 2.0 / 255;
      s.Rectangle(k, 255, Trunc(f), Trunc(g), Trunc(hw + 1 - f), Trunc(h - 1 - g));
      s.Rectangle(k, 255, Trunc(f + hw - 1), Trunc(g), Trunc(w - 1 - f), Trunc(h - 1 - g));
    }
  }
}

void StraightBands(Steps& s, bool horizontalStrips, int w, int h) {
  for (int k = 0; k <= 255; ++k) {
    // A strip ends where the next begins, both being the same MulDiv, so rounding leaves no gap
    // and the last strip ends at h. With h = 512, strip 3 covers 6 to 8; below 256 pixels some
    // strips are empty.
    if (horizontalStrips)
      s.Fill(k, 255, 0, MulDiv(k, h, 256), w, MulDiv(k + 1, h, 256));
    else
      s.Fill(k, 255, MulDiv(k, w, 256), 0, MulDiv(k + 1, w, 256), h);
  }
}

}  // namespace

TColor GradientStepColor(TColor startRGB, TColor endRGB, int k, int n) {
  if (n <= 0) return startRGB;
  // The difference may be negative: from 200 to 100 at step 51 of 255 the channel is 200 - 20 =
  // 180. Step 0 gives the start and step n the end exactly.
  const auto channel = [&](int start, int end) { return (start + MulDiv(k, end - start, n)) & 0xFF; };
  return RGB(channel(GetRValue(startRGB), GetRValue(endRGB)), channel(GetGValue(startRGB), GetGValue(endRGB)),
             channel(GetBValue(startRGB), GetBValue(endRGB)));
}

void PaintStraightBands(QPainter& painter, bool horizontalStrips, int w, int h, TColor first, TColor last) {
  Steps steps(painter, ColorToRGB(first), ColorToRGB(last));
  StraightBands(steps, horizontalStrips, w, h);
}

void GradientFill(QPainter& painter, TpimFillDirection d, int w, int h, TColor brushColor, TColor gradientColor) {
  // Opposite directions share one helper and differ only in colour order: pgdUp has the brush
  // colour at the top, pgdDown the gradient colour.
  const bool fromGradientColor = d == pgdDown || d == pgdRight || d == pgdRectOut || d == pgdCircOut;
  const TColor start = ColorToRGB(fromGradientColor ? gradientColor : brushColor);
  const TColor end = ColorToRGB(fromGradientColor ? brushColor : gradientColor);
  Steps s(painter, start, end);
  // There is no default, so a direction not listed here paints nothing.
  switch (d) {
    case pgdUp:
    case pgdDown: StraightBands(s, true, w, h); break;
    case pgdLeft:
    case pgdRight: StraightBands(s, false, w, h); break;
    case pgdRectOut:
    case pgdRectIn: NestedFigures(s, w, h, false); break;
    case pgdCircOut:
    case pgdCircIn: NestedFigures(s, w, h, true); break;
    case pgdHorizCenter: CentreBands(s, w, h, true); break;
    case pgdVertCenter: CentreBands(s, w, h, false); break;
    case pgdNWSE:
    case pgdNESW:
    case pgdSENW:
    case pgdSWNE: DiagonalBands(s, d, w, h); break;
    case pgdUright:
    case pgdULeft:
    case pgdUUp:
    case pgdUDown: UBands(s, d, w, h); break;
    case pgdRCMix: Rings(s, false, w, h); break;
    case pgdRCModulo: Rings(s, true, w, h); break;
    case pgdQuatro: Quarters(s, true, w, h); break;
    case pgdDuo: Quarters(s, false, w, h); break;
    case pgdLNE: LBands(s, true, w, h); break;
    case pgdLNW: LBands(s, false, w, h); break;
    case pgdUpDown: SplitBands(s, true, w, h); break;
    case pgdLeftRight: SplitBands(s, false, w, h); break;
  }
}

}  // namespace ravelo
