/*
 * Paints a panel in three stages: marked-up lines are cut into aligned display lines, laid out as
 * placed pieces, then drawn over tiles, shadow and box. PaintControl picks the markup path
 * (DrawBoxEx), which prefers the cached parse, or the plain path (DrawBox), which reads the raw
 * lines; both get their pieces from LayoutPanelText. A piece does not carry its inline style:
 * Layout and TextOutEx both start plain and walk the same pieces through InlineRuns, so the pieces
 * must be drawn in layout order with none skipped. Once a parse is cached, lines edited in place
 * reach the markup path only after Update or Parse.
 */
#include "renderers/TilePanel.h"

#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Pngcodec.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace ravelo {
namespace {

// Folds ASCII letters only, which is enough to match the tag names, so "Center" and "center" both
// become "CENTER".
std::u32string Upper(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out)
    if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
  return out;
}

std::u32string ToU32(const std::string& utf8) { return QString::fromStdString(utf8).toStdU32String(); }

QString ToQString(std::u32string_view text) {
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Applies an inline tag (upper-cased, without brackets) to styles; false for any other tag.
bool ApplyInlineTag(std::u32string_view tag, TFontStyles& styles) {
  static const struct {
    std::u32string_view name;
    TFontStyles style;
  } kTags[] = {{U"B", fsBold}, {U"I", fsItalic}, {U"U", fsUnderline}, {U"STRIKE", fsStrikeOut}};
  // The whole tag has to match a name: "B" sets bold and "/B" clears it, while "B " with a blank
  // or a lone "/" matches nothing and leaves styles untouched.
  const bool closing = !tag.empty() && tag.front() == U'/';
  const std::u32string_view name = closing ? tag.substr(1) : tag;
  for (const auto& t : kTags) {
    if (t.name != name) continue;
    styles = closing ? (styles & ~t.style) : (styles | t.style);
    return true;
  }
  return false;
}

bool IsInlineTag(std::u32string_view tag) {
  TFontStyles ignored = 0;
  return ApplyInlineTag(tag, ignored);
}

// A stretch of a display line drawn in one style.
struct InlineRun {
  std::u32string_view text;
  TFontStyles styles;
};

// Cuts a display line at its inline tags; styles is the style at its start and becomes the
// style at its end. Any other bracketed text stays in the runs as ordinary characters.
std::vector<InlineRun> InlineRuns(std::u32string_view text, TFontStyles& styles) {
  std::vector<InlineRun> runs;
  int s = 1;
  while (!text.empty()) {
    // lt and gt are 1-based, so used as 0-based offsets they point just behind their bracket. In
    // "a<B>b" they are 2 and 4: substr(2, 1) is the tag "B", substr(0, 1) the text "a" and
    // substr(4) the rest "b".
    const int lt = TTilePanel::FindNext(text, U"<", s);
    const int gt = TTilePanel::FindNext(text, U">", s);
    if (lt == 0 || gt == 0) break;
    if (gt < lt) {
      // A ">" ahead of the next "<" closes nothing; it stays in the text and the search resumes
      // behind it.
      s = gt + 1;
      continue;
    }
    TFontStyles next = styles;
    if (ApplyInlineTag(Upper(text.substr(lt, gt - lt - 1)), next)) {
      // The text before a tag still has the old style, so it is pushed before styles changes.
      runs.push_back({text.substr(0, lt - 1), styles});
      styles = next;
    } else {
      runs.push_back({text.substr(0, gt), styles});
    }
    text = text.substr(gt);
    s = 1;
  }
  // The rest is pushed even when empty, so there is at least one run and an empty text still gets
  // measured for its height. Runs are views into the caller's text, which must outlive them.
  runs.push_back({text, styles});
  return runs;
}

std::u32string_view TrimLeft(std::u32string_view text) {
  while (!text.empty() && text.front() <= U' ') text.remove_prefix(1);
  return text;
}

// Lays the display lines out piece by piece, following the inline style from line to line
// as the drawing will.
class Layout {
 public:
  Layout(const TRect& box, int shadowSize, bool markup, const TPanelTextMeasurer& measurer)
      : box_(box), available_(box.Right - box.Left - shadowSize), markup_(markup), m_(measurer) {}

  std::vector<TPanelTextOp> Run(const std::vector<TDisplayLine>& lines) {
    for (const TDisplayLine& line : lines) {
      last_ = Measure(line.text);
      if (line.text.empty()) {
        // An empty line draws nothing but takes up a row, unlike the tag-only line below, which
        // changes the style without advancing n_.
        ++n_;
        continue;
      }
      if (markup_ && TTilePanel::OnlyContainsTags(line.text)) {
        Emit(-1, -1, line.text);
        continue;
      }
      if (last_.width() <= available_)
        Piece(line.text, line.align);
      else if (!Wrap(line.text, line.align))
        break;
      ++n_;
    }
    // ops_ is a member, so it needs the explicit move to avoid a copy; a Layout is therefore good
    // for one Run.
    return std::move(ops_);
  }

 private:
  QSize Measure(std::u32string_view text) const {
    return markup_ ? TTilePanel::TextExtentEx(text, styles_, m_) : m_.Extent(text, styles_);
  }

  // The row's lower edge must lie strictly above Bottom: with Top 0, Bottom 30 and height 10, rows
  // 0 and 1 fit and row 2, ending at 30, does not. The product is taken in long long so that it
  // cannot overflow int.
  bool FitsAbove(int height) const { return box_.Top + (n_ + 1) * static_cast<long long>(height) < box_.Bottom; }

  void Emit(int x, int y, std::u32string_view text) {
    ops_.push_back({x, y, std::u32string(text)});
    // Called only for its effect on styles_: the next measurement then uses the style the drawing
    // will have reached. Text that is not emitted leaves the style alone, just as it does when
    // drawing.
    if (markup_) InlineRuns(text, styles_);
  }

  // One piece at line n, placed by the size measured last.
  void Piece(std::u32string_view text, int align) {
    // Nothing is emitted for an empty piece or a full box, yet the callers still advance n_
    // themselves.
    if (text.empty() || !FitsAbove(last_.height())) return;
    const int w = last_.width();
    int x = box_.Left;
    // In a box from 0 to 200, a piece 60 wide starts at 70 - 4 = 66 when centred and at 200 - 60 -
    // 4 = 136 when right-aligned.
    if (markup_ && align == kAlignCenter) x = box_.Left + (box_.Right - box_.Left - w) / 2 - 4;
    if (markup_ && align == kAlignRight) x = box_.Right - w - 4;
    Emit(x, box_.Top + n_ * last_.height(), text);
  }

  // Breaks a line at its last blank before the overflowing character, or at that character
  // when there is no blank; false when the box is full and no more text may be drawn. The
  // break search measures the characters as written, tags included.
  bool Wrap(std::u32string_view line, int align) {
    const int len = static_cast<int>(line.size());
    // All 1-based: p is where the current piece starts, b its last blank (0 for none), and i runs
    // one past the last character measured. With characters 10 wide and 30 available, "ab cd"
    // overflows at "ab c" with b = 3, giving "ab" and p = 4; "cd" is left for the tail.
    int p = 1, b = 0, i = 1;
    do {
      ++i;
      const std::u32string_view candidate = line.substr(p - 1, i - p);
      last_ = m_.Extent(candidate, styles_);
      // Recorded before the width test, so a blank that itself overflows also serves as the break
      // and is dropped.
      if (!candidate.empty() && candidate.back() == U' ') b = i - 1;
      if (last_.width() > available_) {
        // A height of 0 or less would never fill the box: stop instead of cutting for ever.
        if (last_.height() <= 0 || !FitsAbove(last_.height())) return false;
        std::u32string_view piece;
        if (b > 0) {
          piece = line.substr(p - 1, b - p);
          p = b + 1;
        } else {
          // The overflowing character starts the next piece. If a single character is wider than
          // the space, the piece is empty and p stays put; only the growing n_ then ends the loop,
          // once the box is full.
          piece = line.substr(p - 1, i - 1 - p);
          p = i - 1;
        }
        // Piece aligns by last_, which still holds the width of the longer candidate with its tags
        // counted as text.
        if (markup_) last_ = TTilePanel::TextExtentEx(piece, styles_, m_);
        Piece(piece, align);
        i = p;
        b = 0;
        ++n_;
      }
    } while (i <= len);
    // The tail fitted on the last pass, or is empty when the line broke at a final blank. Its row
    // is counted by Run.
    Piece(line.substr(p - 1), align);
    return true;
  }

  const TRect box_;
  const int available_;
  const bool markup_;
  const TPanelTextMeasurer& m_;
  TFontStyles styles_ = 0;
  int n_ = 0;
  QSize last_;
  std::vector<TPanelTextOp> ops_;
};

// Measures with the font's own metrics on the painted device, one set of metrics per style.
class FontMeasurer : public TPanelTextMeasurer {
 public:
  FontMeasurer(const QFont& font, const QPaintDevice* device) : font_(font), device_(device) {}

  QSize Extent(std::u32string_view text, TFontStyles styles) const override {
    const QFontMetrics& m = Metrics(styles);
    return QSize(m.horizontalAdvance(ToQString(text)), m.height());
  }

  const QFontMetrics& Metrics(TFontStyles styles) const {
    // The mask keeps the index within the 16 slots. Each slot is filled on first use and stays in
    // place, so the returned reference lives as long as the measurer.
    std::optional<QFontMetrics>& m = metrics_.at(styles & 15);
    if (!m) m.emplace(WithStyles(font_, styles), device_);
    return *m;
  }

  QFont Font(TFontStyles styles) const { return WithStyles(font_, styles); }

 private:
  QFont font_;
  const QPaintDevice* device_;
  mutable std::array<std::optional<QFontMetrics>, 16> metrics_;
};

// Draws a markup piece run by run; styles follows its inline tags.
void TextOutEx(QPainter& painter, const FontMeasurer& m, const TPanelTextOp& op, TFontStyles& styles) {
  int x = op.x;
  for (const InlineRun& run : InlineRuns(op.text, styles)) {
    painter.setFont(m.Font(run.styles));
    // drawText expects a baseline, while op.y is the top of the row, hence the ascent of the run's
    // own style.
    painter.drawText(x, op.y + m.Metrics(run.styles).ascent(), ToQString(run.text));
    x += m.Extent(run.text, run.styles).width();
  }
}

}  // namespace

std::vector<TPanelTextOp> LayoutPanelText(const std::vector<TDisplayLine>& lines, const TRect& box, int shadowSize,
                                          bool markup, const TPanelTextMeasurer& measurer) {
  return Layout(box, shadowSize, markup, measurer).Run(lines);
}

QImage LoadTilePicture(const std::string& path) {
  // A missing file returns here without a log entry; an exception while reading is logged below.
  // Callers see a null image in both cases.
  if (!FileExists(path)) return QImage();
  try {
    return CachedPictureFile(path, [&path] {
      TPngPicture picture;
      picture.LoadFromFile(path);
      return picture.ToImage();
    });
  } catch (const std::exception&) {
    LogCurrentException("Reading the tile picture " + path + "; the tile stays empty");
    return QImage();
  }
}

TTilePanel::TTilePanel() : TControlModel(200, 200) {}

int TTilePanel::FindNext(std::u32string_view text, std::u32string_view sub, int start) {
  // Since positions start at 1, 0 is free to mean "not found". A start below 1 searches from the
  // first character.
  if (sub.empty()) return 0;
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1) - 1);
  if (from >= text.size()) return 0;
  const std::size_t at = text.find(sub, from);
  return at == std::u32string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void TTilePanel::ParseLine(std::u32string_view line, std::vector<TDisplayLine>& out) {
  std::u32string_view rest = line;
  int s = 1;
  // align applies to the text now being collected, opened is the alignment of the latest opening
  // tag. "<CENTER>Hi<BR>there</CENTER>" gives "Hi" and "there", both centred.
  int align = kAlignLeft, opened = kAlignLeft;
  const auto add = [&](std::u32string_view text, int a) { out.push_back({std::u32string(text), a}); };
  for (;;) {
    // An empty source line gives one empty display line, and so does the end of a line after BR:
    // "Hi<BR>" yields "Hi" and "".
    if (rest.empty()) return add(rest, align);
    const int lt = FindNext(rest, U"<", s);
    const int gt = FindNext(rest, U">", s);
    if (lt == 0 || gt == 0) return add(rest, align);
    if (gt < lt) {
      s = gt + 1;
      continue;
    }
    const std::u32string tag = Upper(rest.substr(lt, gt - lt - 1));
    const std::u32string_view before = rest.substr(0, lt - 1);
    const std::u32string_view after = TrimLeft(rest.substr(gt));
    const int opening = tag == U"LEFT" ? kAlignLeft : tag == U"CENTER" ? kAlignCenter : tag == U"RIGHT" ? kAlignRight : -1;
    if (opening >= 0) {
      if (!before.empty()) add(before, align);
      align = opened = opening;
    } else if (tag == U"BR") {
      add(before, align);
    } else if (tag == U"/LEFT" || tag == U"/CENTER" || tag == U"/RIGHT") {
      // Any of the three closing tags ends the line, whatever was opened. Returning on an empty
      // rest avoids an extra blank line after it.
      add(before, opened);
      align = kAlignLeft;
      if (after.empty()) return;
    } else {
      // Inline and unknown tags stay in the text. Resuming just behind the "<", not the ">", still
      // finds the BR in "a<x<BR>".
      s = lt + 1;
      continue;
    }
    rest = after;
    s = 1;
  }
}

std::vector<TDisplayLine> TTilePanel::ParseLines(const TStringList& lines) {
  std::vector<TDisplayLine> out;
  for (int i = 0; i < lines.Count(); ++i) ParseLine(ToU32(lines[i]), out);
  return out;
}

bool TTilePanel::OnlyContainsTags(std::u32string_view text) {
  bool inlineSeen = false;
  while (!text.empty()) {
    const std::size_t gt = text.find(U'>');
    if (text.front() != U'<' || gt == std::u32string_view::npos) return false;
    // Other bracketed text is accepted but does not count: "<B><X>" gives true, "<X>" alone false.
    if (IsInlineTag(Upper(text.substr(1, gt - 1)))) inlineSeen = true;
    text.remove_prefix(gt + 1);
  }
  return inlineSeen;
}

QSize TTilePanel::TextExtentEx(std::u32string_view text, TFontStyles styles, const TPanelTextMeasurer& measurer) {
  int width = 0, height = 0;
  for (const InlineRun& run : InlineRuns(text, styles)) {
    const QSize size = measurer.Extent(run.text, run.styles);
    width += size.width();
    height = std::max(height, size.height());
  }
  return QSize(width, height);
}

void TTilePanel::Parse() { parsed_ = ParseLines(lines_); }

void TTilePanel::Update() {
  // The plain path converts the lines at every paint, so only markup needs a new parse.
  if (htmlFormatting_) Parse();
  Invalidate();
}

void TTilePanel::SetColor(TColor color) {
  if (Assign(color_, color)) Invalidate();
}

void TTilePanel::SetShadowColor(TColor color) {
  if (Assign(shadowColor_, color)) Invalidate();
}

void TTilePanel::SetTileColor(TColor color) {
  if (Assign(tileColor_, color)) Invalidate();
}

void TTilePanel::SetBackColor(TColor color) {
  if (Assign(backColor_, color)) Invalidate();
}

void TTilePanel::SetBorderColor(TColor color) {
  if (Assign(borderColor_, color)) Invalidate();
}

void TTilePanel::SetTransparent(bool transparent) {
  if (Assign(transparent_, transparent)) Invalidate();
}

void TTilePanel::SetDrawTiles(bool drawTiles) {
  if (Assign(drawTiles_, drawTiles)) Invalidate();
}

void TTilePanel::SetDrawHintBox(bool drawHintBox) {
  if (Assign(drawHintBox_, drawHintBox)) Invalidate();
}

void TTilePanel::SetHTMLFormatting(bool markup) {
  if (!Assign(htmlFormatting_, markup)) return;
  // SetLines does not parse while markup is off, so an earlier parse may be stale by now.
  if (markup) Parse();
  Invalidate();
}

void TTilePanel::SetShadowSize(int size) {
  if (size < 0 || size == shadowSize_) return;
  // Going from 4 to 10 asks for 6 more pixels each way, which leaves the box inside the shadow its
  // old size.
  const int grow = size - shadowSize_;
  shadowSize_ = size;
  SetBounds(Left(), Top(), Width() + grow, Height() + grow);
  Invalidate();
}

void TTilePanel::SetBorderSize(int size) {
  if (size < 0) return;
  if (Assign(borderSize_, size)) Invalidate();
}

void TTilePanel::SetFont(const TFont& font) {
  if (Assign(font_, font)) Invalidate();
}

void TTilePanel::SetLines(const TStringList& lines) {
  lines_ = TStringList(lines.Texts());
  if (htmlFormatting_) Parse();
  Invalidate();
}

void TTilePanel::SetTilePath(TTileSlot slot, const std::string& path) {
  // at() throws for a slot outside the array, which covers the unchecked indexing below. The path
  // is stored even if loading fails, so setting the same path again does not retry.
  if (!Assign(tilePaths_.at(slot), path)) return;
  tiles_[slot] = LoadTilePicture(path);
  // A corner keeps the size of the last picture it had, which places the edges and the box.
  if (slot <= tsBottomRight && !tiles_[slot].isNull()) cornerSizes_[slot] = tiles_[slot].size();
}

void TTilePanel::PaintControl(QPainter& painter) const {
  if (htmlFormatting_)
    DrawBoxEx(painter);
  else
    DrawBox(painter);
}

void TTilePanel::DrawTileBorders(QPainter& painter) const {
  const int w = Width(), h = Height();
  const int dx = std::min(Left(), 0), dy = std::min(Top(), 0);
  const QSize tl = cornerSizes_[tsTopLeft], tr = cornerSizes_[tsTopRight];
  const QSize bl = cornerSizes_[tsBottomLeft], br = cornerSizes_[tsBottomRight];
  const auto corner = [&](TTileSlot slot, int x, int y) {
    if (!tiles_[slot].isNull()) painter.drawImage(QPoint(x, y), tiles_[slot]);
  };
  // Edges are stretched to the gap between corners, not tiled; a gap of no width or height is
  // skipped. With corners 16 wide on a panel 200 wide and Left at 0, the top edge spans 16 to 184.
  const auto edge = [&](TTileSlot slot, int left, int top, int right, int bottom) {
    if (!tiles_[slot].isNull() && right > left && bottom > top)
      painter.drawImage(QRect(left, top, right - left, bottom - top), tiles_[slot]);
  };
  corner(tsTopLeft, 0, 0);
  corner(tsTopRight, w - tr.width(), 0);
  corner(tsBottomLeft, 0, h - bl.height());
  corner(tsBottomRight, w - br.width(), h - br.height());
  edge(tsTop, tl.width() + dx, 0, w - tr.width(), tl.height());
  edge(tsBottom, tl.width() + dx, h - br.height(), w - tr.width(), h);
  edge(tsLeft, 0, tl.height() + dy, tl.width(), h - br.height());
  edge(tsRight, w - tr.width(), tl.height() + dy, w, h - br.height());
}

TRect TTilePanel::AdjustRect(TRect r) const {
  // The hint box, or having no tiles, insets by the border size; with tiles alone the larger
  // corner on each side decides, so corners 16 and 20 wide on the left inset by 20.
  if (!drawTiles_ || drawHintBox_) return {r.Left + borderSize_, r.Top + borderSize_, r.Right - borderSize_, r.Bottom - borderSize_};
  const QSize tl = cornerSizes_[tsTopLeft], tr = cornerSizes_[tsTopRight];
  const QSize bl = cornerSizes_[tsBottomLeft], br = cornerSizes_[tsBottomRight];
  return {r.Left + std::max(tl.width(), bl.width()), r.Top + std::max(tl.height(), tr.height()),
          r.Right - std::max(tr.width(), br.width()), r.Bottom - std::max(bl.height(), br.height())};
}

void TTilePanel::DrawShadowAndBox(QPainter& painter, const TRect& shadow, const TRect& box, TColor fill,
                                  TColor outline) const {
  // The shadow goes first because the box covers most of it, leaving a strip at the right and
  // bottom.
  FillRectangle(painter, shadow.Left, shadow.Top, shadow.Right, shadow.Bottom, ToQColor(shadowColor_));
  UsePenAndBrush(painter, TPen{outline}, TBrush{fill});
  DrawRectangle(painter, box.Left, box.Top, box.Right, box.Bottom);
}

void TTilePanel::DrawBoxEx(QPainter& painter) const {
  // Painting is const and cannot store a parse, so without a cached one the lines are parsed at
  // each paint.
  const std::vector<TDisplayLine> lines = parsed_ ? *parsed_ : ParseLines(lines_);
  DrawTileBorders(painter);
  TRect r = AdjustRect({0, 0, Width(), Height()});
  if (drawTiles_ || drawHintBox_) {
    // With a 200 pixel panel, border 10 and shadow 4, r runs from 10 to 190, the shadow from 14 to
    // 190 and the box from 10 to 186.
    const TRect box{r.Left, r.Top, r.Right - shadowSize_, r.Bottom - shadowSize_};
    DrawShadowAndBox(painter, {r.Left + shadowSize_, r.Top + shadowSize_, r.Right, r.Bottom}, box,
                     drawTiles_ ? tileColor_ : color_, drawTiles_ ? borderColor_ : clBlack);
    r = box;
  }
  if (lines.empty()) return;
  if (drawHintBox_ && !drawTiles_) r.Left += 4, r.Top += 4;
  const FontMeasurer measurer(font_.font, painter.device());
  painter.setPen(ToQColor(font_.color));
  // The text starts plain whatever the font says; the inline tags switch the style from here.
  TFontStyles styles = 0;
  for (const TPanelTextOp& op : LayoutPanelText(lines, r, shadowSize_, true, measurer))
    TextOutEx(painter, measurer, op, styles);
}

void TTilePanel::DrawBox(QPainter& painter) const {
  TRect r{0, 0, Width(), Height()};
  if (drawHintBox_) {
    DrawShadowAndBox(painter, {shadowSize_, shadowSize_, Width(), Height()},
                     {0, 0, Width() - shadowSize_, Height() - shadowSize_}, color_, clBlack);
    // r keeps the shadow's width because the layout subtracts shadowSize_ itself.
    r.Left += 4, r.Top += 4;
  }
  std::vector<TDisplayLine> lines;
  for (int i = 0; i < lines_.Count(); ++i) lines.push_back({ToU32(lines_[i]), kAlignLeft});
  // Only the font's colour applies here; face, size and style are the plain default.
  const QFont plain;
  const FontMeasurer measurer(plain, painter.device());
  painter.setPen(ToQColor(font_.color));
  painter.setFont(plain);
  for (const TPanelTextOp& op : LayoutPanelText(lines, r, shadowSize_, false, measurer))
    painter.drawText(op.x, op.y + measurer.Metrics(0).ascent(), ToQString(op.text));
}

}  // namespace ravelo
