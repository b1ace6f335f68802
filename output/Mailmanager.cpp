/*
 * Keeps the mails of the run in a queue and sends them one at a time through a sender thread.
 * Enqueue and SenderEnded both lead to ProcessQueue, which drops the sent mails, refreshes the
 * status line and starts the next waiting mail if no sender exists. The queue owns the mails,
 * while current_ and the thread only refer to one, so the sender must have ended before the queue
 * goes. Failed mails stay in the queue, where the status line counts them and the error log lists
 * them.
 */
#include "output/Mailmanager.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "output/Mailthread.h"
#include "ui/StandardPrompt.h"
#include "ui/Support/LogViewer.h"

namespace ravelo {

namespace {

// The subject as the lists and boxes show it.
std::string ShownSubject(const TStrutturaMail& mail) {
  return mail.Subject.empty() ? Translate("Messages.MailSenzaOggetto", "(senza oggetto)") : mail.Subject;
}

std::string Recipients(const TStrutturaMail& mail) {
  std::string list;
  // Blank fields leave no stray comma: with To and Bcc filled and Cc blank, the result is the two
  // joined by one ", ".
  for (const std::string* field : {&mail.To, &mail.Cc, &mail.Bcc})
    if (!Trim(*field).empty()) list += (list.empty() ? "" : ", ") + Trim(*field);
  return list;
}

}  // namespace

void TStrutturaMail::WriteMessageFile(const std::string& path) const {
  const std::pair<const char*, const std::string*> header[] = {{"From: ", &From}, {"Reply-To: ", &From},
                                                               {"To: ", &To},     {"Cc: ", &Cc},
                                                               {"Bcc: ", &Bcc},   {"Subject: ", &Subject}};
  std::string text;
  for (const auto& [name, value] : header) {
    // A line break inside a value would end its header early and turn the rest into another header
    // or the body, so the mail is refused before anything is written.
    if (value->find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument(Translate("Messages.MailHeaderNewLine", "Un campo della mail contiene un a capo."));
    text += name + *value + "\r\n";
  }
  // The empty line marks the end of the headers; what follows is the body.
  text += "\r\n";
  for (const std::string& line : Body) text += line + "\r\n";
  if (!WriteFileAtomically(path, text)) ThrowFileError<std::runtime_error>("Cannot create file", path);
}

void TStrutturaMail::Fail(const std::string& reason) {
  Status = msFailed;
  Reason = reason;
  StatusText = Translate("Messages.MailFallita", "Invio mail fallito") + "\n" + reason;
  // The list is emptied as it is handed over, so a later Fail or Sent has no files left to remove.
  RemoveMailFiles(std::exchange(MadeFiles, {}));
}

void TStrutturaMail::Sent() {
  Status = msSent;
  StatusText = Translate("Messages.MailInviata", "Mail inviata...");
  RemoveMailFiles(std::exchange(MadeFiles, {}));
}

void RemoveMailFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    // The error code overload does not throw when the system refuses a removal, so the remaining
    // files still get their turn.
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

TMailManager::TMailManager(TMailStatusView view) : view_(std::move(view)), context_(std::make_unique<QObject>()) {
  ReadSettings();
}

void TMailManager::ReadSettings() {
  // Without a configuration the members keep the values they had.
  if (const TConfigurazione* config = UserConfig()) {
    Username = config->ReadString("EMail", "Username", "");
    Password = config->ReadCrypted("EMail", "Password", "");
    ServerSMTP = config->ReadString("EMail", "ServerSMTP", "");
    PortaSMTP = config->ReadString("EMail", "PortaSMTP", "");
    UseTLS = config->ReadBool("EMail", "UseTLS", true);
  }
}

// The thread holds references to this object and to a mail of the queue, so it is cancelled and
// waited for before either is destroyed.
TMailManager::~TMailManager() { WaitForSender(true); }

void TMailManager::WaitForSender(bool cancel) {
  if (!thread_) return;
  if (cancel) thread_->Cancel();
  // The sender carries its steps out on the GUI thread: keep handling them until it is done.
  while (thread_ && !thread_->Finished()) {
    // Events handled here may run SenderEnded, which clears thread_ and, if not cancelled, may
    // start the next mail; the loop then waits for that one too. This is why thread_ is tested
    // again on each pass and before Join.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  if (thread_) thread_->Join();
  thread_.reset();
  MailFinished();
}

void TMailManager::Enqueue(std::unique_ptr<TStrutturaMail> mail) {
  queue_.push_back(std::move(mail));
  ProcessQueue();
}

void TMailManager::ProcessQueue() {
  // Refused mails are marked first, so that the status already counts them as failed, but told
  // last, after the status line is up to date. The pointers stay valid because only sent mails are
  // erased.
  const std::vector<TStrutturaMail*> refused = FailMailsWithoutServer();
  std::erase_if(queue_, [](const auto& mail) { return mail->Status == msSent; });
  ShowQueueStatus();
  const auto firstWaiting = std::find_if(queue_.begin(), queue_.end(), [](const auto& mail) { return mail->Status == msQueued; });
  const bool sending = std::any_of(queue_.begin(), queue_.end(), [](const auto& mail) { return mail->Status == msSending; });
  if (firstWaiting != queue_.end() && !sending && !thread_) StartMail(firstWaiting->get());
  for (const TStrutturaMail* mail : refused) TellFailure(*mail);
}

void TMailManager::ShowQueueStatus() const {
  int failed = 0, waiting = 0, sending = 0;
  for (const auto& mail : queue_) {
    if (mail->Status == msFailed) ++failed;
    if (mail->Status == msQueued) ++waiting;
    if (mail->Status == msSending) ++sending;
  }
  view_.ShowMailStatus("", kMailLedGreen);
  // ProcessQueue calls this just before starting a mail, so waiting mails with no current one
  // already count as busy. Busy wins over failed: with 2 waiting and 1 failed the LED is yellow
  // and the text names both, and red appears only once nothing is being sent.
  const bool busy = (waiting > 0 && !current_) || sending > 0;
  std::string text = busy ? Translate("Messages.MailInCorso", "Invio mail in corso...") : std::string();
  text += TranslateFormat("Messages.MailRestano", "Restano {0} mail da inviare. ", {std::to_string(waiting + sending)});
  if (failed > 0) text += TranslateFormat("Messages.MailFallite", "L'invio di {0} mail \xC3\xA8 fallito", {std::to_string(failed)});
  if (busy)
    view_.ShowMailStatus(text, kMailLedYellow);
  else if (failed > 0)
    view_.ShowMailStatus(text, kMailLedRed);
  else if (waiting + sending == 0)
    view_.ShowMailStatus(text, kMailLedGreen);
  view_.FitStatusPanel();
}

std::vector<TStrutturaMail*> TMailManager::FailMailsWithoutServer() {
  std::vector<TStrutturaMail*> refused;
  // A server name of blanks counts as none. Only queued mails are failed; one already being sent
  // keeps its state.
  if (!Trim(ServerSMTP).empty()) return refused;
  for (const auto& mail : queue_)
    if (mail->Status == msQueued) {
      mail->Fail(MailCauseText(TMailFailure::NoServer, "", 0));
      refused.push_back(mail.get());
    }
  return refused;
}

void TMailManager::TellFailure(const TStrutturaMail& mail) const {
  if (!view_.ShowMailError) return;
  const std::string what = TranslateFormat("Messages.MailNonInviata", "La mail \"{0}\" non \xC3\xA8 stata inviata.",
                                           {ShownSubject(mail)});
  view_.ShowMailError(what + "\n" + mail.Reason);
}

void TMailManager::StartMail(TStrutturaMail* mail) {
  current_ = mail;
  // Set before the password is asked, so that a ProcessQueue run entered while the prompt is open
  // finds a mail being sent and starts no second one.
  mail->Status = msSending;
  GetPassword();
  thread_ = std::make_unique<TMailThread>(*this, *mail);
  thread_->Start();
}

// The answer is kept in Password, so later mails do not ask again; an empty answer is not
// remembered as given, and the next mail asks once more.
std::string TMailManager::GetPassword() {
  if (!Password.empty()) return Password;
  if (TFormStandardPrompt* prompt = CreateStandardPrompt()) {
    prompt->SetButtonCaptions(Translate("Messages.BtnConferma", "Conferma"), Translate("Messages.BtnAnnulla", "Cancel"));
    Password = prompt->AskTextEx(Translate("Messages.TtlAutenticazione", "Autenticazione"),
                                 Translate("Messages.CaptionPassword", "Password"), 0, '*');
  }
  return Password;
}

void TMailManager::MailFinished() { current_ = nullptr; }

void TMailManager::SenderEnded() {
  if (!thread_) return;
  thread_->Join();
  const bool cancelled = thread_->Cancelled();
  // Taken before MailFinished clears current_, as the failure is told afterwards.
  const TStrutturaMail* mail = current_;
  // ProcessQueue starts a mail only while thread_ is null, so the ended thread must be released
  // before it is called.
  thread_.reset();
  MailFinished();
  // While closing nothing is told and no other mail starts.
  if (cancelled) return;
  // A mail that failed is told before the next one starts.
  if (mail && mail->Status == msFailed) TellFailure(*mail);
  ProcessQueue();
}

TStringList TMailManager::ErrorLogLines() const {
  TStringList lines;
  for (const auto& mail : queue_) {
    const std::string text = TranslateFormat("Messages.MailRigaErrore", "\"{0}\" a {1}: {2}",
                                             {ShownSubject(*mail), Recipients(*mail), mail->StatusText});
    // The second argument grades the line: 2 for a failed mail, 0 for a sent one and 1 for one
    // still waiting or being sent.
    lines.Add(LogViewerLine(text, mail->Status == msFailed ? 2 : mail->Status == msSent ? 0 : 1));
  }
  return lines;
}

int TMailManager::PendingCount() const {
  int count = 0;
  // The condition adds 1 or 0 for each mail: 2 queued, 1 being sent and 1 failed give 3.
  for (const auto& mail : queue_) count += mail->Status == msQueued || mail->Status == msSending;
  return count;
}

std::string TMailManager::RememberedCertificatePath() { return UserSubFolder("Cert") + "Smtp.cer"; }
std::string TMailManager::TempCertificatePath() { return UserSubFolder("Cert") + "Temp.cer"; }

}  // namespace ravelo
