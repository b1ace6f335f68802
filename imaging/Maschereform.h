#pragma once

#include <string>

#include "ui/Parentedmodalform.h"

class QLabel;
class QListWidget;
class QToolButton;

namespace ravelo {

class TPNGButton;

// The mask library dialog: lists the masks, shows the one chosen, adds a picture file as a
// new mask and deletes masks.
class TFormMaschere : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormMaschere(QWidget* owner = nullptr);

  // The full path of the mask shown when confirmed, else empty.
  std::string Execute();
  // Refills the list from the mask folder.
  void FillMaskList();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ListMaschereClick();
  void BtnAggiungiClick();
  void BtnEliminaClick();
  void ShowMask(const std::string& path);

  std::string folder_;
  std::string maskPath_;
  QListWidget* listMaschere_;
  QLabel* image_;
  QToolButton* btnAggiungi_;
  QToolButton* btnElimina_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
};

// A new dialog, or null after a reported creation error.
TFormMaschere* CreateFormMaschere();

}  // namespace ravelo
