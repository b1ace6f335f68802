#pragma once

#include <QSize>

#include <string>

#include "renderers/Canvas.h"

class QPainter;

namespace ravelo {

// Which way a caption reads: across, turned 90 degrees (bottom to top) or 270 degrees (top
// to bottom).
enum class TLabelDirection { adEast, adNoth, adSouth };

// The font a painting uses for a font whose size is in points: the size in pixels at 96
// dots per inch, so pictures look the same on any device and thread.
QFont PixelFont(const TFont& font);

// The caption of an annotation object: one line of text in its font, transparent, that
// sizes itself to its text and can be turned. Left and Top are in the container's
// coordinates.
class TAngleLabel {
 public:
  std::string Text = "Label";
  TFont Font;
  bool Visible = true;
  TLabelDirection Direction = TLabelDirection::adEast;
  int Left = 0;
  int Top = 0;

  TAngleLabel();
  // Width and height as the caption stands, turned or not.
  QSize Size() const;
  void Paint(QPainter& painter) const;

 private:
  // The text measured last: objects place their captions at every move and resize.
  mutable std::string measuredText_;
  mutable TFont measuredFont_;
  mutable QSize measured_{-1, -1};
};

}  // namespace ravelo
