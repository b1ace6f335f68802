#pragma once

#include <QSpinBox>
#include <climits>

namespace ravelo {

// A whole-number field with up and down buttons and no bounds of its own.
class TRxSpinEdit : public QSpinBox {
  Q_OBJECT

 public:
  explicit TRxSpinEdit(QWidget* parent = nullptr) : QSpinBox(parent) { setRange(INT_MIN, INT_MAX); }
};

}  // namespace ravelo
