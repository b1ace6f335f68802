#pragma once
// Composing a mail: the new mail's defaults, the field checks and the compose dialog.

#include <memory>
#include <string>
#include <vector>

#include "ui/Parentedmodalform.h"

class QCheckBox;
class QFileInfo;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QTreeWidget;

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
// The attribute bits a file shows in the attachment list: read-only 1, hidden 2, folder 16,
// archive 32 (every file, as a freshly written file has it).
int FileAttributeBits(const QFileInfo& info);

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

  // The attachment list's look, as the items of "BtnSceltaIcone" choose it.
  enum class TViewStyle { List, Icons, SmallIcons, Details };
  void SetViewStyle(TViewStyle style);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RemoveSelectedAttachment();

  QLineEdit *editMittente_, *editDestinatario_, *editCC_, *editBCC_, *editOggetto_;
  QPlainTextEdit* editMail_;
  // The attachments with their details; the list and icon styles show its first column in
  // listaIcone_, over the same model.
  QTreeWidget* listaAllegati_;
  QListView* listaIcone_;
  QCheckBox* checkSalvaMail_;
  TPNGButton *btnConferma_, *btnAnnulla_, *btnAggiungi_, *btnElimina_;
};

// The dialog, or null after a reported creation error.
TFormMailTo* CreateMailToForm();

}  // namespace ravelo
