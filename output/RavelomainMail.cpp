// The main window's mail queue and its status line.

#include <QEvent>
#include <QLabel>

#include "catalog/Ravelomain.h"
#include "foundation/Support/LogViewer.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"
#include "output/ConfermaCertificato.h"
#include "output/Mailmanager.h"
#include "output/Mailthread.h"

namespace ravelo {

void TFormRaveloMain::CreateMailManager() {
  // Both callbacks capture the form, so the manager must not outlive it; CloseMail destroys it.
  MailManager = std::make_unique<TMailManager>(
      TMailStatusView{[this](const std::string& text, int colour) { ShowMailStatus(text, colour); },
                      [this] { FitStatusPanel(); }});
  MailManager->VerifyCertificate = VerifyCertificateSync;
  // The form filters the events of the three lamps, whose double clicks MailLedEvent looks for.
  for (QLabel* led : {LedRed, LedGreen, LedYellow}) led->installEventFilter(this);
  ShowMailStatus(Translate("Messages.NoMailSended", "Nessuna mail inviata"), kMailLedGreen);
}

void TFormRaveloMain::ShowMailStatus(const std::string& text, int colour) {
  SetMailLed(colour);
  StatusMessage->setText(QString::fromStdString(text));
  FitStatusPanel();
}

// Shows the lamp whose constant equals colour and hides the others; a colour that matches none
// hides all three.
void TFormRaveloMain::SetMailLed(int colour) {
  LedRed->setVisible(colour == kMailLedRed);
  LedGreen->setVisible(colour == kMailLedGreen);
  LedYellow->setVisible(colour == kMailLedYellow);
}

void TFormRaveloMain::FitStatusPanel() { StatusMessage->adjustSize(); }

void TFormRaveloMain::LedDblClick() {
  // Without a viewer nothing is opened.
  if (TFormLogViewer* viewer = CreateLogViewer())
    viewer->ShowLog(Translate("Messages.ErroriInvioMail", "Errori invio mail"), MailManager->ErrorLogLines(), 620, 410);
}

bool TFormRaveloMain::MailLedEvent(QObject* watched, QEvent* event) {
  // The manager is tested here because LedDblClick reads its error log without a check of its own.
  // Returning false leaves the event to normal handling, true marks it as consumed.
  if (event->type() != QEvent::MouseButtonDblClick || !MailManager) return false;
  if (watched != LedRed && watched != LedGreen && watched != LedYellow) return false;
  LedDblClick();
  return true;
}

// Returns true when closing may go on. The question appears only while mails are waiting, and any
// answer but yes keeps the program open.
bool TFormRaveloMain::ConfirmCloseWithQueuedMails() {
  if (!MailManager || MailManager->PendingCount() == 0) return true;
  return AskYesNo(TranslateFormat("Messages.MailInCoda",
                                  "Restano {0} mail da inviare: chiudendo il programma andranno perse. Uscire comunque?",
                                  {std::to_string(MailManager->PendingCount())}),
                  Translate("Messages.TtlConferma", "Conferma operazione")) == kIdYes;
}

void TFormRaveloMain::CloseMail() {
  // The manager goes before the library, so that it is no longer there to use it. The null pointer
  // left behind is what MailLedEvent and ConfirmCloseWithQueuedMails test for.
  MailManager.reset();
  UnloadMailLibrary();
}

}  // namespace ravelo
