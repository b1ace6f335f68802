/*
 * Prints labels, wrapped texts, rectangles and pictures as PDF operators and paints the same items
 * with Qt for the design view. For text both ways go through ApplyTextState: printing sets the
 * state on the document's canvas, painting on the page's measuring canvas, whose widths then place
 * the characters Qt draws. Item coordinates grow downwards and PDF coordinates upwards, so the
 * PrintOn methods bring in the page height where they need PDF positions. That height comes from
 * OwnerPage, which needs the item to sit on a TRpPanel, while painting text copes with having no
 * page.
 */
#include "output/RpItem.h"

#include <cmath>

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"
#include "output/PdfImages.h"

namespace ravelo {
namespace {

struct FontNames {
  const char* screen;
  const char* pdf;  // the regular face; styles add "-Bold", "-Italic", "-BoldItalic"
};
FontNames NamesOf(TRpFontName name) {
  switch (name) {
    case TRpFontName::fnFixedWidth:
      return {"Courier New", "FixedWidth"};
    case TRpFontName::fnTimesRoman:
      return {"Times New Roman", "Times"};
    case TRpFontName::fnArial:
      break;
  }
  return {"Arial", "Arial"};
}

// The dash of a pen style ([] for solid lines); no dash operator for a clear pen.
void ApplyDash(TPdfCanvas& canvas, TRpPenStyle style) {
  switch (style) {
    case TRpPenStyle::psSolid:
    case TRpPenStyle::psInsideFrame:
      canvas.SetDashPattern({}, 0);
      break;
    case TRpPenStyle::psDash:
      canvas.SetDashPattern({16, 8}, 0);
      break;
    case TRpPenStyle::psDot:
      canvas.SetDashPattern({3}, 0);
      break;
    case TRpPenStyle::psDashDot:
      canvas.SetDashPattern({8, 7, 2, 7}, 0);
      break;
    case TRpPenStyle::psDashDotDot:
      canvas.SetDashPattern({8, 4, 2, 4, 2, 4}, 0);
      break;
    case TRpPenStyle::psClear:
      break;
  }
}

Qt::PenStyle QtPenStyle(TRpPenStyle style) {
  switch (style) {
    case TRpPenStyle::psDash:
      return Qt::DashLine;
    case TRpPenStyle::psDot:
      return Qt::DotLine;
    case TRpPenStyle::psDashDot:
      return Qt::DashDotLine;
    case TRpPenStyle::psDashDotDot:
      return Qt::DashDotDotLine;
    case TRpPenStyle::psClear:
      return Qt::NoPen;
    case TRpPenStyle::psSolid:
    case TRpPenStyle::psInsideFrame:
      break;
  }
  return Qt::SolidLine;
}

// Changes the painter's pen and brush, so callers save and restore around it. The outline of
// drawRect covers one pixel more than its size, hence the - 1: a 100 x 30 item gets 99 x 29 and
// fills exactly its own pixels.
void DrawFrame(QPainter& painter, const TRpControl& control, const QColor& color) {
  painter.setPen(QPen(color, 0, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, control.Width() - 1, control.Height() - 1);
}

}  // namespace

// ---- item ----

TRpControl* TRpItem::ResolveParent(TRpControl& requested) {
  // An item put on a grid panel lands on the panel inside it; any other parent that is not a
  // TRpPanel is refused.
  if (auto* grid = dynamic_cast<TRpGridPanel*>(&requested)) return &grid->InnerPanel();
  if (dynamic_cast<TRpPanel*>(&requested)) return &requested;
  throw Exception("this component must set on TRpPanel");
}

TRpPage& TRpItem::OwnerPage() const {
  // The cast also yields null when there is no parent, so an item not yet placed throws as well.
  if (auto* panel = dynamic_cast<TRpPanel*>(Parent())) return panel->OwnerPage();
  throw Exception("Invalid class typecast");
}

TPdfCanvas* TRpItem::MeasuringCanvas() const {
  // The position is not needed, only the page that PagePosition finds. Null here, instead of the
  // exception of OwnerPage, lets Paint skip the text quietly.
  int x = 0, y = 0;
  const TRpPage* page = PagePosition(*this, x, y);
  return page ? &page->MeasuringCanvas() : nullptr;
}

// ---- labels ----

void TRpCustomLabel::SetFontColor(std::int32_t value) {
  if (value > 0x0FFFFFFF) throw EPdfInvalidValue("the color you selected is not allowed.");
  if (value == fontColor_) return;
  // Kept twice: fontColor_ is used for the PDF, the copy in screenFont_ for the design view.
  fontColor_ = value;
  screenFont_.Color = value;
  Invalidate();
}

void TRpCustomLabel::SetFontName(TRpFontName value) {
  if (value == fontName_) return;
  fontName_ = value;
  screenFont_.Name = NamesOf(value).screen;
  Invalidate();
}

void TRpCustomLabel::SetFontSize(float value) {
  // Written as !(value > 0) so that NaN is refused too, which value <= 0 would let through.
  if (value == fontSize_ || !(value > 0)) return;
  fontSize_ = value;
  // Three quarters of the PDF size, rounded, halves going to the even number: 12 gives 9 and 14
  // (10.5) gives 10. Very small sizes can give 0, which UseScreenFont raises to 1.
  screenFont_.Size = static_cast<int>(std::nearbyint(value * 0.75f));
  Invalidate();
}

void TRpCustomLabel::SetFontBold(bool value) {
  if (value == screenFont_.Bold) return;
  screenFont_.Bold = value;
  Invalidate();
}

void TRpCustomLabel::SetFontItalic(bool value) {
  if (value == screenFont_.Italic) return;
  screenFont_.Italic = value;
  Invalidate();
}

void TRpCustomLabel::SetCharSpace(float value) {
  if (value == charSpace_) return;
  charSpace_ = value;
  Invalidate();
}

void TRpCustomLabel::SetWordSpace(float value) {
  // Negative word spacing is ignored, whereas SetCharSpace accepts negative values.
  if (value == wordSpace_ || value < 0) return;
  wordSpace_ = value;
  Invalidate();
}

std::string TRpCustomLabel::PdfFontName() const {
  std::string name = NamesOf(fontName_).pdf;
  const bool bold = screenFont_.Bold, italic = screenFont_.Italic;
  if (bold || italic) return name + (bold && italic ? "-BoldItalic" : bold ? "-Bold" : "-Italic");
  // Only Times has a suffix for its regular face: "Times-Roman" against plain "Arial", but
  // "Times-Bold" and "Arial-Bold" when bold.
  return fontName_ == TRpFontName::fnTimesRoman ? name + "-Roman" : name;
}

void TRpCustomLabel::UseScreenFont(QPainter& painter) const {
  QFont font(QString::fromStdString(screenFont_.Name));
  font.setPointSize(std::max(screenFont_.Size, 1));
  font.setBold(screenFont_.Bold);
  font.setItalic(screenFont_.Italic);
  painter.setFont(font);
  painter.setPen(ColorToQColor(screenFont_.Color));
}

// The canvas must already carry this item's text state, because its font and character spacing
// decide each step.
float TRpCustomLabel::DrawCharsOnScreen(QPainter& painter, const TPdfCanvas& canvas, std::string_view text,
                                        int y, float x) const {
  // A line end left on the text would otherwise be drawn as characters.
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
  const int ascent = painter.fontMetrics().ascent();
  std::size_t at = 0;
  for (const TTextChar& c : SplitTextChars(text)) {
    const std::string_view ch = text.substr(at, c.Length);
    at += c.Length;
    // Only the drawn position is rounded while x keeps its fraction, so errors do not add up. With
    // steps of 6.4 the characters stand at 0, 6 and 13; adding rounded steps would put the third
    // at 12.
    painter.drawText(QPointF(std::nearbyint(x), y + ascent), QString::fromUcs4(&c.CodePoint, 1));
    x += canvas.MeasureWidth(ch) + canvas.Attribute().CharSpace();
    if (ch == " ") x += wordSpace_;
  }
  return x;
}

void TRpLabel::SetCaption(std::string value) {
  if (value == caption_) return;
  caption_ = std::move(value);
  Invalidate();
}

void TRpLabel::ApplyTextState(TPdfCanvas& canvas) const {
  canvas.UseFont(PdfFontName(), FontSize());
  canvas.SetFillRGB(FontColor());
  canvas.SetWordSpace(WordSpace());
  if (!AlignJustified) {
    canvas.SetCharSpace(CharSpace());
    return;
  }
  // Spacing left on the canvas is cleared first, so that the caption is measured at its natural
  // width. The rest is shared among the gaps: width 100, caption 64 and 10 characters give 36 / 9
  // = 4 each. A caption that is too wide, or has fewer than two characters, stays at 0.
  canvas.SetCharSpace(0);
  const float width = canvas.MeasureWidth(caption_);
  const int count = CharCount(caption_);
  const float spacing =
      count >= 2 ? (static_cast<float>(Width()) - width) / static_cast<float>(count - 1) : 0.0f;
  if (spacing > 0) canvas.SetCharSpace(spacing);
}

float TRpLabel::GetTextWidth() const {
  TPdfCanvas& canvas = OwnerPage().MeasuringCanvas();
  // Overwrites the text state of the page's measuring canvas, so whoever measures there next must
  // set its own state first.
  ApplyTextState(canvas);
  return canvas.MeasureWidth(caption_);
}

void TRpLabel::PrintOn(TRpCanvas& canvas, const TRect& rect) {
  if (caption_.empty()) return;
  ApplyTextState(canvas.PdfCanvas());
  canvas.PrintTextRect(rect, caption_, Alignment, Clipping);
}

void TRpLabel::Paint(QPainter& painter) const {
  TPdfCanvas* canvas = MeasuringCanvas();
  if (caption_.empty() || !canvas) return;
  try {
    ApplyTextState(*canvas);
  } catch (const Exception&) {
    return;  // a spacing the PDF would refuse shows nothing, as printing would fail
  }
  // Measured after ApplyTextState, as the width depends on the font and spacing just set.
  const float x = AlignedTextOffset(Alignment, static_cast<float>(Width()), canvas->MeasureWidth(caption_));
  painter.save();
  UseScreenFont(painter);
  DrawCharsOnScreen(painter, *canvas, caption_, 0, x);
  painter.restore();
}

// ---- texts ----

void TRpText::SetLeading(float value) {
  if (value == leading_ || value < 0) return;
  leading_ = value;
  Invalidate();
}

void TRpText::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Invalidate();
}

std::string TRpText::JoinedLines() const {
  std::string joined;
  for (const std::string& line : lines_) joined += line + "\r\n";
  return joined;
}

std::string TRpText::Text() const { return Trim(JoinedLines()); }

// An empty line between two line ends is kept, but a line end at the very end adds no further
// line: "a\r\n\nb" gives "a", "" and "b", while "a\n" gives only "a". Empty text leaves no lines.
void TRpText::SetText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF counts as one line end. compare cuts its range at the end of the text, so a lone CR in
    // last place is handled too.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  SetLines(std::move(lines));
}

void TRpText::ApplyTextState(TPdfCanvas& canvas) const {
  canvas.UseFont(PdfFontName(), FontSize());
  canvas.SetFillRGB(FontColor());
  canvas.SetCharSpace(CharSpace());
  canvas.SetWordSpace(WordSpace());
  canvas.SetLeading(leading_);
}

void TRpText::PrintOn(TRpCanvas& canvas, const TRect& rect) {
  TPdfCanvas& pdf = canvas.PdfCanvas();
  ApplyTextState(pdf);
  pdf.DrawWrappedText(ToPdfRect(rect, static_cast<float>(OwnerPage().Height())), Text(),
                      WordWrap);
}

void TRpText::Paint(QPainter& painter) const {
  painter.save();
  if (TPdfCanvas* canvas = MeasuringCanvas()) {
    try {
      ApplyTextState(*canvas);
      // The same rounded step serves the height test and the drawing below, so both agree on where
      // a line stands.
      const int step = static_cast<int>(std::nearbyint(leading_));
      int y = 0;
      const auto wrapped = canvas->Attribute().WrapText(
          JoinedLines(), 0, static_cast<float>(Width()), WordWrap, [&] {
            // Answers false once the next line would no longer fit. With height 30, font size 12
            // and leading 14 the limit is 18: the first call reaches 14 and goes on, the second
            // reaches 28 and stops.
            y += step;
            return !(static_cast<float>(y) > static_cast<float>(Height()) - FontSize());
          });
      UseScreenFont(painter);
      for (std::size_t i = 0; i < wrapped.Lines.size(); ++i)
        DrawCharsOnScreen(painter, *canvas, wrapped.Lines[i], static_cast<int>(i) * step, 0);
    } catch (const Exception&) {
      // a text state the PDF would refuse shows the frame only
      LogCurrentException("Showing the text of a report item");
    }
  }
  // Drawn after the text and outside the try, so the frame appears even without a page or after a
  // refused text state.
  DrawFrame(painter, *this, QColor(0, 0, 0x80));
  painter.restore();
}

// ---- shapes ----

void TRpShape::SetLineWidth(float value) {
  if (value == lineWidth_ || value < 0) return;
  lineWidth_ = value;
  Invalidate();
}

void TRpRect::PrintOn(TRpCanvas& canvas, const TRect& rect) {
  const int w = Width(), h = Height();
  // A side of 1 or less turns the box into a single line. Nothing is printed if both sides are
  // that small, or if one is and there is no visible line to draw.
  if ((w <= 1 && h <= 1) || (!HasLine() && (w <= 1 || h <= 1))) return;
  TPdfCanvas& pdf = canvas.PdfCanvas();
  const auto pageHeight = static_cast<float>(OwnerPage().Height());
  // Right and Bottom lie just past the item, so the last column and row are used. On a page 842
  // high, a rect from 10, 20 to 110, 50 gives left 10, top 822, right 109 and bottom 793.
  const float left = static_cast<float>(rect.Left), top = pageHeight - static_cast<float>(rect.Top);
  const float right = static_cast<float>(rect.Right - 1);
  const float bottom = pageHeight - static_cast<float>(rect.Bottom) + (h > 1 ? 1.0f : 0.0f);
  const bool box = w > 1 && h > 1;
  const bool fill = FillColor != clNone && box;
  ApplyDash(pdf, LineStyle);
  pdf.MoveTo(left, top);
  // A box gets three sides here and the operator chosen below closes the fourth. A flat item gets
  // only its top edge, a narrow one only its left edge.
  if (w > 1) {
    pdf.LineTo(right, top);
    if (h > 1) pdf.LineTo(right, bottom);
  }
  if (h > 1) pdf.LineTo(left, bottom);
  if (fill) pdf.SetFillRGB(FillColor);
  if (LineColor != clNone) {
    pdf.SetStrokeRGB(LineColor);
    pdf.SetLineWidth(LineWidth());
  }
  if (!box) {
    pdf.Stroke();
    pdf.EndPath();
  } else if (fill && HasLine()) {
    pdf.CloseFillAndStroke();
  } else if (fill) {
    pdf.ClosePath();
    pdf.Fill();
  } else if (HasLine()) {
    pdf.CloseAndStroke();
  } else {
    // A box with neither fill nor line still has a path begun, which is ended here without
    // painting.
    pdf.EndPath();
  }
}

void TRpRect::Paint(QPainter& painter) const {
  painter.save();
  painter.setBrush(FillColor == clNone ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(FillColor)));
  // A line width that rounds to 0, as the default does, gives a pen that Qt draws one pixel wide
  // at any scale.
  if (LineColor == clNone)
    painter.setPen(Qt::NoPen);
  else
    painter.setPen(QPen(ColorToQColor(LineColor), std::nearbyint(LineWidth()), QtPenStyle(LineStyle)));
  // Without the last column and row, as the outline of a box w x h covers w + 1 pixels.
  painter.drawRect(0, 0, std::max(Width() - 2, 0), std::max(Height() - 2, 0));
  painter.restore();
}

// ---- pictures ----

void TRpImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  Invalidate();
}

std::string TRpImage::FreeImageName(const TPdfDoc& doc) const {
  constexpr int kNames = 65535;  // the numbers 0 to 65534
  // Starts at a random number and counts upwards, going from 65534 back to 0, so that each number
  // is tried once before giving up.
  int number = RandomSource::ForThisThread().Below(kNames - 1);
  for (int tried = 0; tried < kNames; ++tried) {
    const std::string candidate = Name() + std::to_string(number);
    if (!doc.FindXObject(candidate)) return candidate;
    number = number >= kNames - 1 ? 0 : number + 1;
  }
  throw EPdfInvalidValue("image count over max value..");
}

void TRpImage::PrintOn(TRpCanvas& canvas, const TRect& rect) {
  if (picture_.isNull()) return;
  TPdfCanvas& pdf = canvas.PdfCanvas();
  TPdfDoc& doc = pdf.Doc();
  // A shared picture is stored under the item's own name: the first print adds it and later ones
  // find it, so in one document items of equal name show the same image. Otherwise each print adds
  // an image under a new name.
  const std::string name = SharedImage ? Name() : FreeImageName(doc);
  if (!SharedImage || !doc.FindXObject(name))
    doc.AddImage(name, CreatePdfImage(picture_, "Pdf-Bitmap", TPdfImageRows::MadeInBackground));
  const auto pageHeight = static_cast<float>(OwnerPage().Height());
  const auto w = static_cast<float>(Width()), h = static_cast<float>(Height());
  const float left = static_cast<float>(rect.Left);
  if (Stretch) {
    // A PDF image is placed by its lower left corner, so the bottom edge is the one converted.
    pdf.DrawXObject(left, pageHeight - static_cast<float>(rect.Bottom), w, h, name);
    return;
  }
  const auto pw = static_cast<float>(picture_.width()), ph = static_cast<float>(picture_.height());
  const float top = pageHeight - static_cast<float>(rect.Top);
  // Unstretched, the picture keeps one unit per pixel and hangs from the item's top edge; the
  // second rectangle is the item's own. With top at 742, a picture 300 high starts at 442 and an
  // item 50 high at 692.
  pdf.DrawXObjectEx(left, top - ph, pw, ph, left, top - h, w, h, name);
}

void TRpImage::Paint(QPainter& painter) const {
  // Without a picture printing leaves nothing, but the design view shows a frame so the item can
  // still be found. The name is drawn first, as DrawFrame changes the pen to blue.
  if (picture_.isNull()) {
    painter.save();
    if (ShowName)
      painter.drawText(QRect(4, 4, Width(), Height()), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(Name()));
    DrawFrame(painter, *this, Qt::blue);
    painter.restore();
    return;
  }
  if (Stretch)
    painter.drawImage(QRect(0, 0, Width(), Height()), picture_);
  else
    painter.drawImage(QPoint(0, 0), picture_);
}

}  // namespace ravelo
