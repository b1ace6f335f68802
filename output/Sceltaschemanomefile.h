#pragma once

#include <string>

#include "ui/Parentedmodalform.h"

class QComboBox;

namespace ravelo {

class TPNGButton;

// Why a name scheme cannot be used: the missing-scheme message for a blank scheme, or the
// message naming the first forbidden character (\ / : * ? " < > in that order); empty when
// the scheme may be used.
std::string NameSchemeError(const std::string& scheme);

// The dialog in which the user picks or types the name scheme of an export.
class TFormSceltaSchemaNomeFile : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormSceltaSchemaNomeFile(QWidget* owner = nullptr);

  // Shows the dialog; the confirmed scheme, or empty when it was cancelled.
  std::string Ask();
  QComboBox* EditSchemaNome() const { return editSchemaNome_; }

  // Inserts the token a field button names (what follows " - " in its caption) at the caret.
  void BtnFieldClick(QAbstractButton* button);
  void BtnConfermaClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool CheckNameScheme();

  QComboBox* editSchemaNome_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
  std::string scheme_;
};

// A new dialog, or null after a reported creation error.
TFormSceltaSchemaNomeFile* CreateSchemeDialog();
// The confirmed scheme of a new dialog, or empty.
std::string AskNameScheme();

}  // namespace ravelo
