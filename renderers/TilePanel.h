#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"
#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"
#include "renderers/RendererWidget.h"

namespace ravelo {

// Alignment codes of display lines.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignRight = 2;

// One display line of the panel markup: its text (inline tags still in it) and alignment.
struct TDisplayLine {
  std::u32string text;
  int align = kAlignLeft;
  bool operator==(const TDisplayLine&) const = default;
};

// Measures text in the panel's font with a set of styles; the painting uses the font's own
// metrics, tests a measurer of their own.
class TPanelTextMeasurer {
 public:
  virtual ~TPanelTextMeasurer() = default;
  virtual QSize Extent(std::u32string_view text, TFontStyles styles) const = 0;
};

// One piece of text to draw with its top-left corner at (x, y). Markup pieces switch the
// style by their inline tags as they are drawn, and a piece at (-1, -1) only does that.
struct TPanelTextOp {
  int x = 0;
  int y = 0;
  std::u32string text;
  bool operator==(const TPanelTextOp&) const = default;
};

// Where the text of a panel goes: the pieces of every display line, aligned and wrapped at
// blanks to the box less the shadow, top to bottom until the box is full. Without markup the
// lines are drawn as written, left-aligned.
std::vector<TPanelTextOp> LayoutPanelText(const std::vector<TDisplayLine>& lines, const TRect& box, int shadowSize,
                                          bool markup, const TPanelTextMeasurer& measurer);

// Reads a tile picture: a PNG file, or a null image when the file does not exist or is not a
// valid PNG (which is logged).
QImage LoadTilePicture(const std::string& path);

enum TTileSlot : int { tsTopLeft, tsTopRight, tsBottomLeft, tsBottomRight, tsTop, tsBottom, tsLeft, tsRight };

// A panel that paints a frame of up to eight PNG tiles, a box with an offset drop shadow and
// a border, and lines of text whose markup aligns and breaks lines (LEFT, CENTER, RIGHT, BR
// and their closing tags) and switches bold, italic, underline and strike-out (B, I, U,
// STRIKE). The designer's panel object draws itself with one.
class TTilePanel : public TControlModel {
 public:
  TTilePanel();

  // Parses the lines again (with markup on) and repaints: for callers that edited Lines in place.
  void Update();

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor color);
  TColor TileColor() const { return tileColor_; }
  void SetTileColor(TColor color);
  TColor BackColor() const { return backColor_; }  // kept; no painting reads it
  void SetBackColor(TColor color);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor color);
  bool Transparent() const { return transparent_; }  // kept; no painting reads it
  void SetTransparent(bool transparent);
  bool DrawTiles() const { return drawTiles_; }
  void SetDrawTiles(bool drawTiles);
  bool DrawHintBox() const { return drawHintBox_; }
  void SetDrawHintBox(bool drawHintBox);
  bool HTMLFormatting() const { return htmlFormatting_; }
  void SetHTMLFormatting(bool markup);
  int ShadowSize() const { return shadowSize_; }
  // The control grows or shrinks with its shadow; negative sizes are ignored.
  void SetShadowSize(int size);
  int BorderSize() const { return borderSize_; }
  void SetBorderSize(int size);  // negative sizes are ignored
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);

  const TStringList& Lines() const { return lines_; }
  TStringList& Lines() { return lines_; }
  void SetLines(const TStringList& lines);

  const std::string& TilePath(TTileSlot slot) const { return tilePaths_.at(slot); }
  // Loads the tile when the path differs from the stored one; does not repaint.
  void SetTilePath(TTileSlot slot, const std::string& path);
  const QImage& TilePicture(TTileSlot slot) const { return tiles_.at(slot); }

  // The display lines of the last parse; none before the first.
  const std::optional<std::vector<TDisplayLine>>& Parsed() const { return parsed_; }
  void Parse();

  // The markup, exposed for the editor's preview and for tests.
  // 1-based position of sub in text at or after start; 0 when there is none.
  static int FindNext(std::u32string_view text, std::u32string_view sub, int start);
  static void ParseLine(std::u32string_view line, std::vector<TDisplayLine>& out);
  static std::vector<TDisplayLine> ParseLines(const TStringList& lines);
  // True for a run of bracketed tags with nothing between them, one of them an inline tag.
  static bool OnlyContainsTags(std::u32string_view text);
  // Width summed and height maximum of a line drawn from the given style, tags interpreted.
  static QSize TextExtentEx(std::u32string_view text, TFontStyles styles, const TPanelTextMeasurer& measurer);

 private:
  void PaintControl(QPainter& painter) const override;
  void DrawTileBorders(QPainter& painter) const;
  TRect AdjustRect(TRect rect) const;
  void DrawBoxEx(QPainter& painter) const;
  void DrawBox(QPainter& painter) const;
  void DrawShadowAndBox(QPainter& painter, const TRect& shadow, const TRect& box, TColor fill, TColor outline) const;

  TColor color_ = clInfoBk;
  TColor shadowColor_ = clGray;
  TColor tileColor_ = clBlack;
  TColor backColor_ = clBtnFace;
  TColor borderColor_ = clBlack;
  bool transparent_ = false;
  bool drawTiles_ = true;
  bool drawHintBox_ = true;
  bool htmlFormatting_ = true;
  int shadowSize_ = 4;
  int borderSize_ = 10;
  TFont font_;
  TStringList lines_;
  std::array<std::string, 8> tilePaths_;
  std::array<QImage, 8> tiles_;
  std::array<QSize, 4> cornerSizes_;  // of the last corner pictures loaded
  std::optional<std::vector<TDisplayLine>> parsed_;
};

using TTilePanelWidget = TModelWidget<TTilePanel>;

}  // namespace ravelo
