#pragma once
// Composing a mail: the new mail's defaults, the field checks and the compose dialog.

#include <QIcon>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Parentedmodalform.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace ravelo {

struct TStrutturaMail;
class TPNGButton;

// A queued mail with no recipient; with "Presets/MailText.txt" in the user data folder, the
// sender of setting EMail Mittente and that file's lines as body.
std::unique_ptr<TStrutturaMail> NewDefaultMail();
// True when the text holds "@" and its first "@" (counted from 1) comes before the end of the
// trimmed text.
bool LooksLikeMailAddress(const std::string& text);
// The size in whole kilobytes: "12 KB".
std::string FileSizeText(int64_t size);

class TFormMailTo : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormMailTo(QWidget* owner = nullptr);

  // Shows the mail; on confirmation the fields go back into it. The dialog is gone when this
  // returns.
  bool ComponiMail(TStrutturaMail& mail);
  // Adds a file that exists (and is neither hidden nor a folder); false otherwise.
  bool AddAttachment(const std::string& path);
  std::vector<std::string> AttachmentPaths() const;
  bool CheckMailFields();
  void BtnConfermaClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit *editMittente_, *editDestinatario_, *editCC_, *editBCC_, *editOggetto_;
  QPlainTextEdit* editMail_;
  QListWidget* listaAllegati_;
  QCheckBox* checkSalvaMail_;
  TPNGButton *btnConferma_, *btnAnnulla_, *btnAggiungi_, *btnElimina_;
};

// The dialog, or null after a reported creation error.
TFormMailTo* CreateMailToForm();

}  // namespace ravelo
