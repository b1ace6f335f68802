#pragma once

#include <QListWidget>

namespace ravelo {

// A list whose items carry check boxes.
class TCheckListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TCheckListBox(QWidget* parent = nullptr);

  int AddItem(const QString& text);
  bool Checked(int row) const;
  void SetChecked(int row, bool checked);

 signals:
  // The user ticked or unticked the item of row.
  void ClickCheck(int row);

 private:
  bool updating_ = false;
};

}  // namespace ravelo
