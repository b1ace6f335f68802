#include "controls/UpDownEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cmath>

namespace ravelo {

QString WithoutBlanks(const QString& text) {
  static const QRegularExpression blank(QStringLiteral("\\s"));
  return QString(text).remove(blank);
}

namespace {

bool IsWholeNumberText(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]*$"));
  return whole.match(WithoutBlanks(text)).hasMatch();
}

}  // namespace

bool IsPartialNumber(const QString& text, bool allowFraction) {
  // A whole-number box holds as well the forms of a number it cannot read whole, so that they are
  // refused whole rather than read as the digits left once their other keys are dropped ("5e3" as 53).
  static const QRegularExpression written(
      QStringLiteral("^[+-]?(0[xX][0-9a-fA-F]*|[0-9]*([.,][0-9]*)*([eE][+-]?[0-9]*)?)$"));
  static const QRegularExpression fraction(QStringLiteral("^[+-]?[0-9]*([.,][0-9]*)?([eE][+-]?[0-9]*)?$"));
  return (allowFraction ? fraction : written).match(WithoutBlanks(text)).hasMatch();
}

namespace {

// Lets through only what IsPartialNumber takes: QLineEdit then undoes a keystroke or a paste
// that leaves anything else.
class TPartialNumberValidator : public QValidator {
 public:
  TPartialNumberValidator(bool allowFraction, QObject* parent) : QValidator(parent), allowFraction_(allowFraction) {}
  State validate(QString& text, int&) const override {
    return IsPartialNumber(text, allowFraction_) ? Acceptable : Invalid;
  }

 private:
  bool allowFraction_;
};

}  // namespace

TUpDownEdit::TUpDownEdit(bool allowFraction, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), allowFraction_(allowFraction) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(edit_);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(0);
  for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setFixedSize(16, 10);
    b->setAutoRepeat(true);
    connect(b, &QToolButton::clicked, this, [this, d = delta] { StepBy(d); });
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  setFocusProxy(edit_);
  edit_->setValidator(new TPartialNumberValidator(allowFraction_, edit_));
  connect(edit_, &QLineEdit::textChanged, this, &TUpDownEdit::Changed);
}

QString TUpDownEdit::Text() const { return edit_->text(); }

void TUpDownEdit::SetText(const QString& text) { edit_->setText(text); }

void TUpDownEdit::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

void TUpDownEdit::StepBy(int delta) {
  // A text a whole-number box cannot read ("1.500") is left for the user to mend, not stepped from
  // a number of the buttons' own guess.
  if (!allowFraction_ && !IsWholeNumberText(edit_->text())) return;
  QString t = WithoutBlanks(edit_->text());
  t.replace(',', '.');
  bool isNumber = false;
  double value = t.toDouble(&isNumber);
  if (!isNumber) value = 0;
  const double stepped = std::clamp(value + delta, static_cast<double>(minimum_), static_cast<double>(maximum_));
  edit_->setText(allowFraction_ ? QString::number(stepped, 'g', 15) : QString::number(static_cast<qint64>(std::lround(stepped))));
}

}  // namespace ravelo
