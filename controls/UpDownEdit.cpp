#include "controls/UpDownEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ravelo {

bool IsPartialNumber(const QString& text, bool allowFraction) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]*$"));
  static const QRegularExpression fraction(QStringLiteral("^[+-]?[0-9]*([.,][0-9]*)?([eE][+-]?[0-9]*)?$"));
  return (allowFraction ? fraction : whole).match(text.trimmed()).hasMatch();
}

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
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!IsPartialNumber(text, allowFraction_)) edit_->clear();
    emit Changed();
  });
}

QString TUpDownEdit::Text() const { return edit_->text(); }

void TUpDownEdit::SetText(const QString& text) { edit_->setText(text); }

void TUpDownEdit::StepBy(int delta) {
  QString t = edit_->text().trimmed();
  t.replace(',', '.');
  const double value = t.toDouble();
  const int position = std::clamp(static_cast<int>(std::lround(value)) + delta, 0, 100);
  edit_->setText(QString::number(position));
}

}  // namespace ravelo
