#pragma once

#include <QPlainTextEdit>

namespace ravelo {

// A plain multi-line text field. A paste of a clipboard that holds no text leaves the field as it
// is: the stock editor of this Qt crashes on it.
class TMemo : public QPlainTextEdit {
 public:
  explicit TMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace ravelo
