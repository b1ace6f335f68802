#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/WindowHost.h"
#include "ui/Support/Supportform.h"

class QEvent;
class QLabel;
class QMenu;
class QToolButton;

namespace ravelo {

class TExportService;
class TMailManager;

// The window's components the mail commands show their state in: the status line's text and
// its three LEDs, and the viewer's "Condividi" button.
struct TMailParts {
  QLabel* StatusMessage;
  QLabel* LedRed;
  QLabel* LedGreen;
  QLabel* LedYellow;
  QToolButton* BtnCondividi;
  // The items the mail menus hang under: "Invia mail" of the export menu with its copy under
  // "Esporta immagini", and "Allega a mail".
  TCopiedMenuItem PopInviaMail;
  TMenuItem* PopMailImg;
};

// The main window's mail commands: the queue of the run, its state on the status line and the
// menus that mail the selected captures or the picture on display.
class TMailController : public TWindowController {
 public:
  TMailController(TWindowHost& host, TExportService& exports, const TMailParts& parts);
  ~TMailController() override;

  // The mail queue, kept for the whole run; the status line shows its state.
  std::unique_ptr<TMailManager> MailManager;
  void CreateMailManager();
  void ShowMailStatus(const std::string& text, int colour);
  void SetMailLed(int colour);
  void FitStatusPanel();
  void LedDblClick();
  bool MailLedEvent(QObject* watched, QEvent* event);
  // Before closing: false when mails are still queued and the user does not want to close;
  // true without a question when nobody is there to answer.
  bool ConfirmCloseWithQueuedMails();
  // Waits for or cancels the sender, frees the queue and the mail library.
  void CloseMail();
  // "Invia mail" of the export menu (the selected captures) and "Allega a mail" of the
  // viewer's "PopupCondividi" (the image on display).
  void CreateMailCommands();
  // One item per report template under "Altri formati".
  void FillMailReportMenu();
  // The selected captures exported, or one PDF laid out by the named report template; zipped
  // when "PopComprimiMail" is checked.
  void MailSelectedImages(const std::string& ext, const std::string& reportName);
  // The image on display saved as ext into the attachment folder.
  void MailCurrentImage(const std::string& ext);
  // made: the files of this mail made for it alone, removed when it is not sent.
  void ComposeAndQueueMail(const std::vector<std::string>& files, std::vector<std::string> made);
  // The files packed into one archive of the attachment folder; the files unchanged on failure.
  // stopped tells whether the user stopped the packing.
  std::vector<std::string> ZipAttachments(const std::vector<std::string>& files, bool& stopped);
  TMenuItem *PopComprimiMail = nullptr, *PopTitoloMail = nullptr, *PopTitoloMailImg = nullptr;
  QMenu* PopMailPdfOther = nullptr;

 protected:
  // A double click on an LED shows the log of sending errors.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TExportService& exports_;
  QLabel *StatusMessage, *LedRed, *LedGreen, *LedYellow;
  QToolButton* BtnCondividi;
  TCopiedMenuItem PopInviaMail;
  TMenuItem* PopMailImg;
};

}  // namespace ravelo
