// The mail library's one export: sends the message file and its attachments over SMTP.

#include <netdb.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

#include <vmime/platforms/posix/posixHandler.hpp>
#include <vmime/vmime.hpp>

#include "output/Structsendmail.h"
#include "output/vmime/MailMessage.h"
#include "output/vmime/ServerCertificate.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reset at the start of every socket operation; after the allowed seconds without one,
// the program is asked whether to keep waiting.
class IdleTimeout : public vmime::net::timeoutHandler {
 public:
  IdleTimeout(intptr_t seconds, const std::atomic<bool>* cancel, TTimeoutCallback ask, void* user)
      : Seconds(seconds), Cancel(cancel), AskUser(ask), User(user) {}
  // A cancel counts as a time-out at once, whatever the clock says. Otherwise, with Seconds at 30,
  // this turns true 30 seconds after the last reset. The steady clock keeps changes of the system
  // time out of the reckoning.
  bool isTimeOut() override { return Cancelled() || Clock::now() - Last >= std::chrono::seconds(Seconds); }
  void resetTimeOut() override { Last = Clock::now(); }
  // True tells vmime to go on waiting, false to give up. On a retry the clock must restart, or the
  // next isTimeOut would be true again immediately. After a cancel, or without a callback, nobody
  // is asked and the answer is false.
  bool handleTimeOut() override {
    bool retry = false;
    if (AskUser && !Cancelled()) AskUser(&retry, User);
    if (retry) resetTimeOut();
    return retry;
  }

 private:
  bool Cancelled() const { return Cancel && Cancel->load(); }

  intptr_t Seconds;
  // Belongs to the caller of SendMail and must outlive the call; being atomic, it can be set from
  // another thread while the sending runs.
  const std::atomic<bool>* Cancel;
  TTimeoutCallback AskUser;
  void* User;
  Clock::time_point Last = Clock::now();
};

class IdleTimeoutFactory : public vmime::net::timeoutHandlerFactory {
 public:
  IdleTimeoutFactory(intptr_t seconds, const std::atomic<bool>* cancel, TTimeoutCallback ask, void* user)
      : Seconds(seconds), Cancel(cancel), AskUser(ask), User(user) {}
  // Each handler has an idle clock of its own, while the cancel flag and the callback are shared.
  vmime::shared_ptr<vmime::net::timeoutHandler> create() override {
    return vmime::make_shared<IdleTimeout>(Seconds, Cancel, AskUser, User);
  }

 private:
  intptr_t Seconds;
  const std::atomic<bool>* Cancel;
  TTimeoutCallback AskUser;
  void* User;
};

// Passes vmime's progress on to the C callback. start reports 0 of total and stop reports total of
// total, so the receiver sees both ends even if nothing comes between. Without a callback it stays
// silent.
class ProgressReport : public vmime::utility::progressListener {
 public:
  ProgressReport(TProgressCallback report, void* user) : Report(report), User(user) {}
  void start(const size_t total) override { Tell(0, total); }
  void progress(const size_t current, const size_t total) override { Tell(current, total); }
  void stop(const size_t total) override { Tell(total, total); }

 private:
  void Tell(size_t current, size_t total) {
    if (Report) Report(static_cast<int64_t>(current), static_cast<int64_t>(total), User);
  }
  TProgressCallback Report;
  void* User;
};

// Building a std::string from a null pointer is undefined, so null texts from the C interface
// become empty ones here.
const char* Text(const char* text) { return text ? text : ""; }

// A failure whose cause is known.
class CauseError : public std::runtime_error {
 public:
  CauseError(TMailFailure cause, const std::string& details) : std::runtime_error(details), Cause(cause) {}
  TMailFailure Cause;
};

// Joins the chain of nested errors from the outermost inwards, as in "A: B: C", since the inner
// ones often hold the actual reason.
std::string Describe(const vmime::exception& error) {
  std::string text = error.what();
  for (auto* inner = error.other(); inner; inner = inner->other()) text += std::string(": ") + inner->what();
  return text;
}

// Asks for addresses of either IP family. Only success or failure matters, so the list is freed
// straight away.
bool HostResolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found) ::freeaddrinfo(found);
  return error == 0;
}

// Connects, telling a name that does not resolve from a server that cannot be reached.
void Connect(vmime::net::transport& transport, const std::string& server) {
  try {
    transport.connect();
  } catch (const vmime::exceptions::socket_exception& error) {
    // The name is looked up only after a failed connection, so a working one costs no extra query.
    // Other exceptions pass through to SendMail unchanged.
    throw CauseError(HostResolves(server) ? TMailFailure::ConnectionRefused : TMailFailure::HostNotFound,
                     Describe(error));
  }
}

// Does the whole sending and blocks until it is over; failures leave as exceptions for SendMail to
// translate. The message and its recipients are built and checked before the connection, so a bad
// message file fails without contacting the server.
void Send(const StructSendMail& mail, const char* remembered, const char* temp, TVerifyCallback verify,
          TProgressCallback progress, TTimeoutCallback timeout, void* user) {
  static std::once_flag platform;
  // vmime needs its platform handler before it is used; call_once also covers first calls arriving
  // from several threads together.
  std::call_once(platform, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });

  const std::string server = Text(mail.Server);
  // A name of blanks alone counts as missing, just like a null or empty one.
  if (server.find_first_not_of(" \t") == std::string::npos) throw CauseError(TMailFailure::NoServer, "no SMTP server");
  const MailFile file = ReadMailFile(Text(mail.MessageFile));
  // A null array forces the count to 0, and a negative count never enters the loop in
  // BuildMessage.
  const auto message = BuildMessage(file, mail.AttachmentCount > 0 ? mail.Attachments : nullptr,
                                    mail.Attachments ? mail.AttachmentCount : 0);
  const vmime::mailboxList recipients = EnvelopeRecipients(file);
  if (recipients.isEmpty()) throw MailFormatError("No recipient");

  const bool tls = mail.UseTls != 0;
  const int port = static_cast<int>(SmtpPort(mail.Port, tls));
  auto session = vmime::net::session::create();
  auto transport = session->getTransport(vmime::utility::url("smtp", server, port),
                                         vmime::make_shared<vmime::security::sasl::defaultSASLAuthenticator>());
  transport->setProperty("connection.tls", tls);
  // Without this, vmime would carry on unencrypted, password included, when the server offers no
  // STARTTLS.
  transport->setProperty("connection.tls.required", tls);
  const std::string username = Text(mail.Username);
  transport->setProperty("options.need-authentication", !username.empty());
  transport->setProperty("auth.username", username);
  transport->setProperty("auth.password", std::string(Text(mail.Password)));
  transport->setCertificateVerifier(vmime::make_shared<ServerCertificateVerifier>(Text(remembered), Text(temp), verify, user));
  // The verifier and the time-out handlers must be in place before Connect, which already uses
  // them. A limit of 0 or less becomes 30 seconds.
  transport->setTimeoutHandlerFactory(
      vmime::make_shared<IdleTimeoutFactory>(mail.TimeoutSeconds > 0 ? mail.TimeoutSeconds : 30, mail.Cancel, timeout, user));

  ProgressReport report(progress, user);
  Connect(*transport, server);
  // The recipients are passed separately because the header does not name the Bcc ones.
  transport->send(message, *message->getHeader()->From()->getValue<vmime::mailbox>(), recipients, &report);
  transport->disconnect();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* SendMail(
    StructSendMail mail, const char* rememberedCertificate, const char* tempCertificate, TVerifyCallback verify,
    TProgressCallback progress, TTimeoutCallback timeout, void* user) {
  // One text per thread, so that calls running side by side do not overwrite each other's result.
  // Once cleared, it stays empty on success.
  thread_local std::string result;
  result.clear();
  // The first matching handler wins, so the specific types must stand before vmime::exception and
  // that before std::exception; otherwise the cause word would be lost. A cancelled sending can
  // also end as TimedOut, since IdleTimeout reports a cancel as a time-out.
  try {
    Send(mail, rememberedCertificate, tempCertificate, verify, progress, timeout, user);
  } catch (const CauseError& error) {
    result = MailFailureText(error.Cause, error.what());
  } catch (const vmime::exceptions::operation_timed_out& error) {
    result = MailFailureText(TMailFailure::TimedOut, Describe(error));
  } catch (const vmime::exceptions::authentication_error& error) {
    result = MailFailureText(TMailFailure::AuthenticationFailed, Describe(error));
  } catch (const vmime::exceptions::authentication_exception& error) {
    result = MailFailureText(TMailFailure::AuthenticationFailed, Describe(error));
  } catch (const vmime::exception& error) {
    result = Describe(error);
  } catch (const std::exception& error) {
    result = error.what();
  }
  return result.c_str();
}
