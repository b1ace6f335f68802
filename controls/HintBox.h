#pragma once

#include <QFrame>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace ravelo {

// The rich text of a hint box's lines: the tags <B>, <I>, <U>, <STRIKE>, <CENTER>, <RIGHT>
// (each with its closing tag) and <BR>, in any case, format the text; everything else is
// shown as it stands; lines are joined by line breaks.
QString HintBoxHtml(const QStringList& lines);

// A multi-line information box with a drop shadow, rendering the tags of HintBoxHtml.
class THintBox : public QFrame {
  Q_OBJECT

 public:
  explicit THintBox(QWidget* parent = nullptr);

  const QStringList& Lines() const { return lines_; }
  void SetLines(const QStringList& lines);
  // The text split at its line ends.
  void SetText(const QString& text);
  void Clear() { SetLines({}); }

  QSize sizeHint() const override;
  // Lines wrap at the box's width: the box is as high as its text then needs.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The lines laid out for a box that wide; unwrapped for a width below 0.
  std::unique_ptr<QTextDocument> Document(int width) const;

  QStringList lines_;
};

}  // namespace ravelo
