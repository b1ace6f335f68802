#pragma once

#include <QSize>

#include "foundation/StringList.h"
#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"

namespace ravelo {

// Text alignments of labels and text objects: 0 left, 1 right, 2 centre.
enum TTextAlignment : int { taLeftJustify, taRightJustify, taCenter };

// The size of a label before its text measures it.
inline constexpr int kNewLabelWidth = 65;
inline constexpr int kNewLabelHeight = 17;

// The label of text objects: lines of text in a font, aligned, wrapped at word ends when
// WordWrap is on, over the button-face colour unless transparent.
class TTextLabel : public TControlModel {
 public:
  TTextLabel();

  const TStringList& Lines() const { return lines_; }
  void SetLines(const TStringList& lines);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  int Alignment() const { return alignment_; }
  void SetAlignment(int alignment);  // values other than 0 to 2 are ignored
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  TColor Color() const { return color_; }

  // The size the label takes for its text: the longest line and all lines without word
  // wrap; with it, its own width and the height of the wrapped text.
  QSize MeasuredSize() const;

 private:
  void PaintControl(QPainter& painter) const override;
  int TextFlags() const;

  TStringList lines_;
  TFont font_;
  int alignment_ = taLeftJustify;
  bool transparent_ = false;
  bool wordWrap_ = false;
  TColor color_ = clBtnFace;
};

}  // namespace ravelo
