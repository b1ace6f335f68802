#pragma once

#include <QSpinBox>
#include <climits>
#include <optional>

namespace ravelo {

// A whole-number field with up and down buttons and no bounds of its own. Given bounds, a number
// typed outside them is taken while typing and brought to the nearest bound when the field is
// left, Enter is pressed or the text is interpreted, instead of being refused or thrown away.
class TRxSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TRxSpinEdit(QWidget* parent = nullptr) : QSpinBox(parent) { setRange(INT_MIN, INT_MAX); }

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  void fixup(QString& text) const override;

 private:
  // The typed number without prefix, suffix and group separators; nullopt when it is none.
  std::optional<long long> TypedNumber(const QString& text) const;
};

}  // namespace ravelo
