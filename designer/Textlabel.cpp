/*
 * Holds a label's text and look, and measures and paints it. MeasuredSize and PaintControl share
 * TextFlags, PixelFont and Joined, so the measured size matches what is drawn; setters call
 * Invalidate when the look changes.
 */
#include "designer/Textlabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "designer/Anglelabel.h"

namespace ravelo {
namespace {

QString Joined(const TStringList& lines) {
  QStringList out;
  for (int i = 0; i < lines.Count(); ++i) out << QString::fromStdString(lines[i]);
  return out.join(QLatin1Char('\n'));
}

}  // namespace

// A new label is as wide as a new control of the form library, so that a wrapped text dropped
// on the page keeps a width to wrap in.
TTextLabel::TTextLabel() : TControlModel(kNewLabelWidth, kNewLabelHeight) { font_.font.setPointSize(8); }

void TTextLabel::SetLines(const TStringList& lines) {
  // Takes over only the texts of the given list.
  lines_ = TStringList(lines.Texts());
  Invalidate();
}

void TTextLabel::SetFont(const TFont& font) {
  if (Assign(font_, font)) Invalidate();
}

void TTextLabel::SetAlignment(int alignment) {
  // The range test also protects TextFlags, which uses the alignment as an array index.
  if (alignment >= taLeftJustify && alignment <= taCenter && Assign(alignment_, alignment)) Invalidate();
}

void TTextLabel::SetTransparent(bool transparent) {
  if (Assign(transparent_, transparent)) Invalidate();
}

void TTextLabel::SetWordWrap(bool wrap) {
  if (Assign(wordWrap_, wrap)) Invalidate();
}

int TTextLabel::TextFlags() const {
  // The order must follow TTextAlignment: left, right, centre.
  static constexpr int kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  return kAlign[alignment_] | Qt::AlignTop | (wordWrap_ ? Qt::TextWordWrap : 0);
}

QSize TTextLabel::MeasuredSize() const {
  const QFontMetrics metrics(PixelFont(font_));
  // 1 << 20 stands for no limit, so unwrapped lines keep their full length. Wrapped text is
  // measured in the current width, which is returned unchanged.
  const int width = wordWrap_ ? Width() : 1 << 20;
  const QRect text = metrics.boundingRect(QRect(0, 0, width, 1 << 20), TextFlags(), Joined(lines_));
  return {wordWrap_ ? Width() : text.width(), text.height()};
}

void TTextLabel::PaintControl(QPainter& painter) const {
  if (!transparent_) painter.fillRect(0, 0, Width(), Height(), ToQColor(color_));
  painter.setFont(PixelFont(font_));
  painter.setPen(ToQColor(font_.color));
  painter.drawText(QRect(0, 0, Width(), Height()), TextFlags(), Joined(lines_));
}

}  // namespace ravelo
