#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "output/RpReport.h"

// Report items: labels, texts, rectangles and pictures placed on report panels. Each prints
// itself as PDF operators and paints a design view measured with the same font metrics.
namespace ravelo {

// Base of the report items.
class TRpItem : public TRpControl {
 public:
  // Prints the item into the page at rect (pixels relative to the page).
  virtual void PrintOn(TRpCanvas& canvas, const TRect& rect) {}
  // The page of the item's panel; throws when it is on none.
  TRpPage& OwnerPage() const;

  bool Printable = true;

 protected:
  TRpItem() : TRpControl(100, 30) {}
  TRpControl* ResolveParent(TRpControl& requested) override;
  // The page's measuring canvas; null when the item is on no page.
  TPdfCanvas* MeasuringCanvas() const;
};

enum class TRpFontName { fnFixedWidth, fnArial, fnTimesRoman };

// The font the design view shows a label with.
struct TRpScreenFont {
  std::string Name = "Arial";
  int Size = 9;  // points
  bool Bold = false;
  bool Italic = false;
  std::int32_t Color = 0;
};

// Base of the text items: the PDF font and the text spacing. Texts are UTF-8.
class TRpCustomLabel : public TRpItem {
 public:
  std::int32_t FontColor() const { return fontColor_; }
  void SetFontColor(std::int32_t value);
  TRpFontName FontName() const { return fontName_; }
  void SetFontName(TRpFontName value);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float value);
  bool FontBold() const { return screenFont_.Bold; }
  void SetFontBold(bool value);
  bool FontItalic() const { return screenFont_.Italic; }
  void SetFontItalic(bool value);
  float CharSpace() const { return charSpace_; }
  void SetCharSpace(float value);
  float WordSpace() const { return wordSpace_; }
  void SetWordSpace(float value);

  // "Arial", "Times-Bold", "FixedWidth-BoldItalic", ...
  std::string PdfFontName() const;
  const TRpScreenFont& ScreenFont() const { return screenFont_; }

 protected:
  TRpCustomLabel() = default;
  // Draws text (UTF-8) character by character from (x, y), advanced by the PDF
  // metrics of canvas; returns the x after the last character.
  float DrawCharsOnScreen(QPainter& painter, const TPdfCanvas& canvas, std::string_view text, int y,
                          float x) const;
  void UseScreenFont(QPainter& painter) const;

 private:
  std::int32_t fontColor_ = 0;
  TRpFontName fontName_ = TRpFontName::fnArial;
  float fontSize_ = 12;
  float charSpace_ = 0;
  float wordSpace_ = 0;
  TRpScreenFont screenFont_;
};

// One line of text.
class TRpLabel : public TRpCustomLabel {
 public:
  std::string ClassName() const override { return "TRpLabel"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string value);
  bool Clipping = false;
  TPdfAlignment Alignment = TPdfAlignment::taLeftJustify;
  // Spreads the characters over the whole width.
  bool AlignJustified = false;

  // The caption's width in points as it will print.
  float GetTextWidth() const;
  void ApplyTextState(TPdfCanvas& canvas) const;
  void PrintOn(TRpCanvas& canvas, const TRect& rect) override;
  void Paint(QPainter& painter) const override;

 private:
  std::string caption_;
};

// Lines of text, broken at line ends and, with WordWrap, at the right edge.
class TRpText : public TRpCustomLabel {
 public:
  std::string ClassName() const override { return "TRpText"; }
  float Leading() const { return leading_; }
  void SetLeading(float value);
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  // The lines joined by CR LF, without blanks and control characters at both ends.
  std::string Text() const;
  // Replaces the lines by those of text (split at CR LF, CR or LF).
  void SetText(std::string_view text);
  bool WordWrap = false;

  void PrintOn(TRpCanvas& canvas, const TRect& rect) override;
  void Paint(QPainter& painter) const override;

 private:
  void ApplyTextState(TPdfCanvas& canvas) const;
  // Every line followed by CR LF.
  std::string JoinedLines() const;
  float leading_ = 14;
  std::vector<std::string> lines_;
};

enum class TRpPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TRpShape : public TRpItem {
 public:
  float LineWidth() const { return lineWidth_; }
  void SetLineWidth(float value);
  std::int32_t LineColor = 0;
  TRpPenStyle LineStyle = TRpPenStyle::psSolid;
  std::int32_t FillColor = clNone;

 protected:
  bool HasLine() const { return LineColor != clNone && LineStyle != TRpPenStyle::psClear; }

 private:
  float lineWidth_ = 0;
};

class TRpRect : public TRpShape {
 public:
  std::string ClassName() const override { return "TRpRect"; }
  void PrintOn(TRpCanvas& canvas, const TRect& rect) override;
  void Paint(QPainter& painter) const override;
};

// A picture; with SharedImage every page shows the one image made first.
class TRpImage : public TRpItem {
 public:
  std::string ClassName() const override { return "TRpImage"; }
  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  bool SharedImage = true;
  bool Stretch = true;
  bool ShowName = true;

  void PrintOn(TRpCanvas& canvas, const TRect& rect) override;
  void Paint(QPainter& painter) const override;

 private:
  std::string FreeImageName(const TPdfDoc& doc) const;
  QImage picture_;
};

}  // namespace ravelo
