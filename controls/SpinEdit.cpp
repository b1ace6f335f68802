/*
 * Lets a spin box take numbers beyond its bounds while they are typed and pulls them in
 * afterwards. validate() softens the base class's refusal to Intermediate when the text still
 * reads as a number, and fixup() later rewrites that text with the nearest bound.
 */
#include "controls/SpinEdit.h"

#include <algorithm>

namespace ravelo {

std::optional<long long> TRxSpinEdit::TypedNumber(const QString& text) const {
  QString digits = text.trimmed();
  if (!prefix().isEmpty() && digits.startsWith(prefix())) digits.remove(0, prefix().size());
  if (!suffix().isEmpty() && digits.endsWith(suffix())) digits.chop(suffix().size());
  digits.remove(locale().groupSeparator());
  bool ok = false;
  const long long number = locale().toLongLong(digits.trimmed(), &ok);
  if (ok) return number;
  return std::nullopt;
}

QValidator::State TRxSpinEdit::validate(QString& text, int& pos) const {
  const QValidator::State state = QSpinBox::validate(text, pos);
  if (state != QValidator::Invalid) return state;
  // A number beyond the bounds is kept for fixup() to bring into them.
  return TypedNumber(text) ? QValidator::Intermediate : QValidator::Invalid;
}

void TRxSpinEdit::fixup(QString& text) const {
  const std::optional<long long> number = TypedNumber(text);
  if (!number) {
    QSpinBox::fixup(text);
    return;
  }
  // With bounds 0 to 100, a typed 250 becomes 100. Clamping as long long before the cast keeps
  // 3000000000 from wrapping in int.
  const long long bounded = std::clamp<long long>(*number, minimum(), maximum());
  text = prefix() + textFromValue(static_cast<int>(bounded)) + suffix();
}

}  // namespace ravelo
