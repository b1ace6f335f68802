#pragma once

#include <string>

#include "ui/Parentedmodalform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ravelo {

class TRxSpinEdit;

// The standard prompt: asks for one text, password or whole number. Each question frees the
// dialog when it is answered, so every use creates a new one (CreateStandardPrompt).
class TFormStandardPrompt : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormStandardPrompt(QWidget* owner = nullptr);

  void SetButtonCaptions(const std::string& confirm, const std::string& cancel);
  // The text typed, or empty when not confirmed.
  std::string AskText(const std::string& caption, const std::string& label);
  // maxLength 0: no limit; passwordChar 0: text shown as typed.
  std::string AskTextEx(const std::string& caption, const std::string& label, int maxLength, char passwordChar);
  // The number when confirmed, else cancelValue.
  int AskInteger(const std::string& caption, const std::string& label, int value, int cancelValue);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetQuestion(const std::string& caption, const std::string& label, QWidget* editor);

  QLabel* lblCampo_;
  QLineEdit* editCampo_;
  QComboBox* editCombo_;
  TRxSpinEdit* editIntero_;
  QPushButton* btnConferma_;
  QPushButton* btnAnnulla_;
};

// A new prompt, or null after a reported creation error.
TFormStandardPrompt* CreateStandardPrompt();

}  // namespace ravelo
