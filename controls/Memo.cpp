/*
 * Stops inserted data without text before it reaches the stock editor.
 */
#include "controls/Memo.h"

#include <QMimeData>

namespace ravelo {

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || source->text().isEmpty()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace ravelo
