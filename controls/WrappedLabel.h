#pragma once

#include <QLabel>

namespace ravelo {

// A label whose text wraps at the width the layout gives it and which asks for the height of
// its text at that width and no more; before it has a width, for one line. It never asks for
// width of its own.
class TWrappedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TWrappedLabel(const QString& text, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Its hints hold for its width already: a layout that asked for a height at other widths would
  // size the line by a guess.
  bool hasHeightForWidth() const override { return false; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace ravelo
