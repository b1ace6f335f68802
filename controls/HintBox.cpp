/*
 * Converts lines with a few tags into rich text and draws them in a box with a translucent shadow.
 * SetText splits its text into lines for SetLines; measuring and painting then each lay the lines
 * out afresh through Document, so no cached layout can go stale. Both must take the same kFrame
 * off the width, or the text would wrap differently from the height reserved for it.
 */
#include "controls/HintBox.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace ravelo {
namespace {

constexpr int kShadow = 4;  // width of the drop shadow
constexpr int kMargin = 6;  // space between the frame and the text
// The 1 is for the outline: 2 * 6 + 4 + 1 = 17, so a box 200 pixels wide leaves 183 for the text.
constexpr int kFrame = 2 * kMargin + kShadow + 1;  // what the frame and shadow add to the text

QString TagHtml(const QString& name, bool closing) {
  const QString tag = name.toUpper();
  // A closing BR has no meaning and vanishes from the text.
  if (tag == "BR") return closing ? QString() : QStringLiteral("<br>");
  if (tag == "B" || tag == "I" || tag == "U") return closing ? "</" + tag.toLower() + ">" : "<" + tag.toLower() + ">";
  if (tag == "STRIKE") return closing ? QStringLiteral("</s>") : QStringLiteral("<s>");
  if (tag == "CENTER" || tag == "RIGHT")
    return closing ? QStringLiteral("</div>") : "<div align=\"" + tag.toLower() + "\">";
  return {};
}

}  // namespace

QString HintBoxHtml(const QStringList& lines) {
  static const QRegularExpression tag(QStringLiteral("<(/?)(B|I|U|STRIKE|CENTER|RIGHT|BR)>"),
                                      QRegularExpression::CaseInsensitiveOption);
  QStringList out;
  for (const QString& line : lines) {
    QString html;
    qsizetype pos = 0;
    for (auto it = tag.globalMatch(line); it.hasNext();) {
      const auto m = it.next();
      // Text between tags is escaped, so a stray angle bracket or ampersand is shown as typed
      // instead of being read as HTML.
      html += line.mid(pos, m.capturedStart() - pos).toHtmlEscaped();
      html += TagHtml(m.captured(2), !m.captured(1).isEmpty());
      pos = m.capturedEnd();
    }
    html += line.mid(pos).toHtmlEscaped();
    out << html;
  }
  return out.join(QStringLiteral("<br>"));
}

THintBox::THintBox(QWidget* parent) : QFrame(parent) {}

void THintBox::SetLines(const QStringList& lines) {
  lines_ = lines;
  updateGeometry();
  update();
}

void THintBox::SetText(const QString& text) {
  // The two-character line end must come first, or it would match as two ends and leave an empty
  // line between.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  SetLines(text.isEmpty() ? QStringList() : text.split(lineEnd));
}

std::unique_ptr<QTextDocument> THintBox::Document(int width) const {
  auto doc = std::make_unique<QTextDocument>();
  doc->setDefaultFont(font());
  // At least 1, because a negative text width would tell the document not to wrap at all.
  if (width >= 0) doc->setTextWidth(std::max(width - kFrame, 1));
  doc->setHtml(HintBoxHtml(lines_));
  return doc;
}

QSize THintBox::sizeHint() const {
  const QSize text = Document(-1)->size().toSize();
  return {text.width() + kFrame, text.height() + kFrame};
}

// Rounded up, so that a fractional layout height does not cut off the last pixel row.
int THintBox::heightForWidth(int width) const { return static_cast<int>(std::ceil(Document(width)->size().height())) + kFrame; }

void THintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // drawRect reaches one pixel beyond the rectangle's width and height, hence the extra 1 besides
  // the shadow.
  const QRect box = rect().adjusted(0, 0, -kShadow - 1, -kShadow - 1);
  p.fillRect(box.translated(kShadow, kShadow), QColor(0, 0, 0, 70));
  p.fillRect(box, palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::Shadow));
  p.drawRect(box);
  const std::unique_ptr<QTextDocument> doc = Document(width());
  p.translate(box.left() + kMargin, box.top() + kMargin);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
  context.clip = QRectF(0, 0, box.width() - 2 * kMargin, box.height() - 2 * kMargin);
  // Set after the translation, so the clip is in text coordinates; text too long for the box ends
  // at the margin instead of running over the frame.
  p.setClipRect(context.clip);
  doc->documentLayout()->draw(&p, context);
}

}  // namespace ravelo
