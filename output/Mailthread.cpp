/*
 * Sends one mail from a worker thread: Start runs Execute, which writes the message file, hands it
 * to the loaded mail library and posts the end to the manager. An empty result text means success
 * from CallSendMail up to SendCurrentMail; other text becomes the reason for the failure. The
 * mail's result, the status line and the library's questions go through
 * TProgressThread::Synchronize, because the queue belongs to the GUI thread. The library handle
 * and its error text are shared by all senders under libraryLock.
 */
#include "output/Mailthread.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QObject>
#include <mutex>

#include "catalog/Progressthread.h"
#include "foundation/Handover.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

std::mutex libraryLock;
void* libraryHandle = nullptr;
std::string libraryError;

// std::stoi reads the leading number, so "587" gives 587, while empty, non-numeric or out-of-range
// text throws and ends as 0.
intptr_t PortNumber(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;  // the library's default port for the chosen encryption
  }
}

}  // namespace

std::string MailLibraryPath() { return GetAppSubFolder("libs") + "vmime.so"; }

void* LoadMailLibrary(const std::string& path) {
  std::lock_guard guard(libraryLock);
  // Once a handle exists the path is no longer looked at. A failed load leaves the handle null, so
  // the next mail tries again.
  if (libraryHandle) return libraryHandle;
  // RTLD_NOW resolves the library's functions here, so a missing dependency shows as a load error
  // and not in the middle of a sending.
  libraryHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!libraryHandle) {
    // dlerror clears its message when read, so the text is fetched once and kept for
    // MailLibraryError.
    const char* reason = dlerror();
    libraryError = reason ? reason : path;
  }
  return libraryHandle;
}

void UnloadMailLibrary() {
  std::lock_guard guard(libraryLock);
  if (libraryHandle) dlclose(libraryHandle);
  libraryHandle = nullptr;
}

std::string MailLibraryError() {
  std::lock_guard guard(libraryLock);
  return TranslateFormat("Messages.MailLibreriaMancante",
                         "La libreria per l'invio delle mail non \xC3\xA8 disponibile, l'invio delle mail \xC3\xA8 "
                         "disattivato: {0}",
                         {libraryError});
}

std::string MailCauseText(TMailFailure cause, const std::string& server, intptr_t port) {
  switch (cause) {
    case TMailFailure::NoServer:
      return Translate("Messages.MailNessunServer",
                       "Nessun server SMTP \xC3\xA8 impostato: indicarlo in Opzioni, E-mail.");
    case TMailFailure::HostNotFound:
      return TranslateFormat("Messages.MailServerNonTrovato", "Il server SMTP {0} non \xC3\xA8 stato trovato.",
                             {server});
    case TMailFailure::ConnectionRefused:
      return TranslateFormat("Messages.MailConnessioneRifiutata",
                             "Il server SMTP {0} non accetta connessioni sulla porta {1}.",
                             {server, std::to_string(port)});
    case TMailFailure::TimedOut:
      return TranslateFormat("Messages.MailTempoScaduto", "Il server SMTP {0} non ha risposto in tempo.", {server});
    case TMailFailure::AuthenticationFailed:
      return TranslateFormat("Messages.MailAutenticazioneFallita",
                             "Il server SMTP {0} non ha accettato il nome utente o la password.", {server});
    case TMailFailure::Other: break;
  }
  return {};
}

std::string MailFailureReason(const std::string& libraryText, const std::string& server, intptr_t port) {
  // Texts made in this file, such as the one for a missing password, and exception messages pass
  // through here as well as the library's own.
  const auto [cause, details] = ParseMailFailure(libraryText);
  return cause == TMailFailure::Other ? details : MailCauseText(cause, server, port);
}

std::string MailProgressText(int64_t current, int64_t total) {
  // The division rounds down: 999 of 1000 gives 99, so 100% appears only when current reaches
  // total.
  const int64_t percent = total > 0 ? current * 100 / total : 0;
  return Translate("Messages.SendingMail", "Invio mail in corso") + " " + std::to_string(percent) + "% (" +
         std::to_string(current) + "/" + std::to_string(total) + ")...";
}

// The worker reads copy_ and the copied account without a lock. mail_ is the queue's own record
// and is touched after construction only inside Synchronize.
TMailThread::TMailThread(TMailManager& manager, TStrutturaMail& mail)
    : manager_(manager),
      mail_(mail),
      copy_(mail),
      username_(manager.Username),
      password_(manager.Password),
      server_(manager.ServerSMTP),
      rememberedPath_(TMailManager::RememberedCertificatePath()),
      tempPath_(TMailManager::TempCertificatePath()),
      messageFile_(UserTempFolder() + "Mail.eml"),
      port_(PortNumber(manager.PortaSMTP)),
      useTls_(manager.UseTLS) {}

// Destroying a std::thread that is still joinable ends the program, and the worker uses this
// object's members until it returns.
TMailThread::~TMailThread() { Join(); }

void TMailThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TMailThread::Join() {
  if (thread_.joinable()) thread_.join();
}

// The flag is tested again on the GUI thread because Cancel may come while the call waits its
// turn. As fn may not run at all, callers set their default answer beforehand.
void TMailThread::Sync(const std::function<void()>& fn) {
  if (!cancelled_) TProgressThread::Synchronize([&] {
      if (!cancelled_) fn();
    });
}

void TMailThread::ShowStatusSync(const std::string& text, int colour) {
  Sync([&] { manager_.view_.ShowMailStatus(text, colour); });
}

void TMailThread::Execute() {
  ShowStatusSync(Translate("Messages.MailInCorso", "Invio mail in corso..."), kMailLedYellow);
  SendCurrentMail();
  // Set before the end is posted, so Finished() is already true when SenderEnded runs.
  finished_ = true;
  // Posted, not waited for: the GUI thread frees this sender and starts the next mail.
  QMetaObject::invokeMethod(manager_.context_.get(), HandedOver([manager = &manager_] { manager->SenderEnded(); }),
                            Qt::QueuedConnection);
}

void TMailThread::SendCurrentMail() {
  std::string result;
  try {
    copy_.WriteMessageFile(messageFile_);
    result = CallSendMail(messageFile_);
  } catch (const std::exception& error) {
    // A header field with a line break makes WriteMessageFile throw; such a mail fails here
    // without reaching the library.
    result = error.what();
  }
  // The message file serves this sending alone, whether the mail went or not.
  RemoveMailFiles({messageFile_});
  const std::string reason = result.empty() ? "" : MailFailureReason(result, server_, SmtpPort(port_, useTls_));
  std::string text;
  // Synchronize is called directly, not through Sync: a cancelled mail must still be marked as
  // sent or failed in the queue. The status text is copied out in the same call, so the worker
  // does not read mail_ itself.
  TProgressThread::Synchronize([&] {
    if (result.empty()) {
      mail_.Sent();
    } else {
      mail_.Fail(reason);
    }
    text = mail_.StatusText;
  });
  ShowStatusSync(text, result.empty() ? kMailLedGreen : kMailLedRed);
}

std::string TMailThread::CallSendMail(const std::string& messageFile) {
  void* library = LoadMailLibrary();
  if (!library) return MailLibraryError();
  if (password_.empty()) return Translate("Messages.MailNoPassword", "Non \xC3\xA8 stata definita alcuna password.");
  const auto send = reinterpret_cast<TSendMailFunction>(dlsym(library, kSendMailExport));
  if (!send) {
    // Letting the library go makes the next mail load the file afresh instead of meeting the same
    // handle without the export.
    UnloadMailLibrary();
    return "DoSendMail is NULL";
  }
  // The names are all collected before their c_str() pointers are taken: a vector that grew later
  // would move its strings and leave the pointers dangling. Both vectors must live until send
  // returns.
  std::vector<std::string> names;
  std::vector<StructAttachment> attachments;
  for (const std::string& path : copy_.Attachments) names.push_back(ExtractFileName(path));
  for (size_t i = 0; i < names.size(); ++i) attachments.push_back({copy_.Attachments[i].c_str(), "", names[i].c_str()});
  StructSendMail record{};
  record.Server = server_.c_str();
  record.Port = port_;
  record.MessageFile = messageFile.c_str();
  record.UseTls = useTls_;
  record.Username = username_.c_str();
  record.Password = password_.c_str();
  record.Reserved8 = -1;
  record.TimeoutSeconds = 30;
  // The library gets the address of the flag itself, so a Cancel() from the GUI thread can be seen
  // while send is running.
  record.Cancel = &cancelled_;
  record.Attachments = attachments.empty() ? nullptr : attachments.data();
  record.AttachmentCount = static_cast<intptr_t>(attachments.size());
  const char* result = send(record, rememberedPath_.c_str(), tempPath_.c_str(), VerifyCertificateCallback,
                            SendProgressCallback, SendTimeoutCallback, this);
  return result ? result : "";
}

TVerifyChoice TMailThread::VerifyCertificateCallback(StructCertificate* certificate, void* user) {
  auto* self = static_cast<TMailThread*>(user);
  // Rejection stands when the sending is cancelled or no handler is set.
  TVerifyChoice choice = vcReject;
  self->Sync([&] {
    if (self->manager_.VerifyCertificate) choice = self->manager_.VerifyCertificate(*certificate);
  });
  return choice;
}

void TMailThread::SendProgressCallback(int64_t current, int64_t total, void* user) {
  auto* self = static_cast<TMailThread*>(user);
  // The status line changes only with the percentage: a large mail reports thousands of steps.
  const int64_t percent = total > 0 ? current * 100 / total : 0;
  // lastPercent_ starts at -1, so the first report is shown even at 0%. With a total of 5000, the
  // steps from 50 to 99 all give 1% and cause one update.
  if (percent == self->lastPercent_) return;
  self->lastPercent_ = percent;
  self->ShowStatusSync(MailProgressText(current, total), kMailLedYellow);
}

// The answer is preset to no, which is what the library gets when Sync skips the question after a
// cancel.
void TMailThread::SendTimeoutCallback(bool* retry, void* user) {
  *retry = false;
  static_cast<TMailThread*>(user)->Sync([&] {
    *retry = AskYesNo(Translate("Messages.EmailTimeout",
                                "Il tempo a disposizione per l'invio della mail \xC3\xA8 scaduto. Si desidera riprovare?"),
                      Translate("Messages.TtlErrore", "Errore")) == kIdYes;
  });
}

}  // namespace ravelo
