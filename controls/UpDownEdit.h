#pragma once

#include <QWidget>

class QLineEdit;

namespace ravelo {

// True for a whole number or a decimal number ("." or "," as separator, with an exponent),
// and for the beginnings of one that typing passes through ("-", "1.", "2e"); the empty text
// counts as well.
bool IsPartialNumber(const QString& text, bool allowFraction);

// An edit box for a number with up and down buttons (range 0 to 100, step 1). Text that is
// not a number empties the box at once.
class TUpDownEdit : public QWidget {
  Q_OBJECT

 public:
  TUpDownEdit(bool allowFraction, QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edit_; }
  QString Text() const;
  void SetText(const QString& text);

 signals:
  // The text changed, by typing or by the buttons.
  void Changed();

 private:
  void StepBy(int delta);

  QLineEdit* edit_;
  bool allowFraction_;
};

}  // namespace ravelo
