/*
 * Keeps the program's own ticks apart from the user's: itemChanged fires for both, so AddItem and
 * SetChecked raise updating_ around their changes and ClickCheck is held back meanwhile.
 */
#include "controls/CheckListBox.h"

namespace ravelo {

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!updating_) emit ClickCheck(row(item));
  });
}

int TCheckListBox::AddItem(const QString& text) {
  updating_ = true;
  auto* item = new QListWidgetItem(text, this);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  updating_ = false;
  return count() - 1;
}

bool TCheckListBox::Checked(int row) const {
  // A row out of range has no item and reads as unchecked.
  const QListWidgetItem* it = item(row);
  return it && it->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int row, bool checked) {
  if (QListWidgetItem* it = item(row)) {
    updating_ = true;
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    updating_ = false;
  }
}

}  // namespace ravelo
