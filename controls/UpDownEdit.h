#pragma once

#include <QWidget>
#include <climits>

class QLineEdit;

namespace ravelo {

// True for a whole number or a decimal number ("." or "," as separator, with an exponent),
// and for the beginnings of one that typing passes through ("-", "1.", "2e"); blanks count for
// nothing wherever they stand ("1 500"), and the empty text counts as well. Without fractions,
// true as well for the ways of writing a number that a whole-number box reads as none ("1.500",
// "5e3", "0x5DC"), so that it keeps them whole for its reader to refuse.
bool IsPartialNumber(const QString& text, bool allowFraction);

// The text of a number box as it is read: without its blanks.
QString WithoutBlanks(const QString& text);

// An edit box for a number with up and down buttons that step it by 1 within its range (any
// 32-bit integer unless set). A keystroke or a paste that would leave text that is not a number
// is refused and the box keeps what it had; a value set from outside or not stepped by the
// buttons stays as it is, even outside the range, and so does a text the buttons cannot read.
class TUpDownEdit : public QWidget {
  Q_OBJECT

 public:
  TUpDownEdit(bool allowFraction, QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edit_; }
  QString Text() const;
  void SetText(const QString& text);
  void SetRange(int minimum, int maximum);
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }

 signals:
  // The text changed, by typing or by the buttons.
  void Changed();

 private:
  void StepBy(int delta);

  QLineEdit* edit_;
  bool allowFraction_;
  int minimum_ = INT_MIN;
  int maximum_ = INT_MAX;
};

}  // namespace ravelo
