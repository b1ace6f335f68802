#pragma once
// A local SMTP server (aiosmtpd) and the mail library, for the mail tests.

#include <QJsonObject>
#include <QProcess>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "output/Structsendmail.h"
#include "tests/support/EventPump.h"
#include "tests/support/TempDir.h"

namespace ravelo::test {

// Started on 127.0.0.1 on a free port; stores each message it receives, parsed by Python's
// email module, as "<n>.json" in its folder. Login "mario", password "segreto".
class SmtpServer {
 public:
  // With a certificate and key the server requires STARTTLS; without, it speaks plain SMTP.
  // Without keep, messages are accepted and dropped; without smtputf8 the server does not offer
  // that extension.
  explicit SmtpServer(const std::string& certificate = {}, const std::string& key = {}, bool keep = true,
                      bool smtputf8 = true);
  ~SmtpServer();
  int Port() const { return port_; }
  // The n-th message received (from 1), empty when there is none.
  QJsonObject Message(int n) const;
  // The authentication attempts seen, one line each.
  std::string AuthLog() const;

 private:
  TempDir dir_;
  QProcess process_;
  int port_ = 0;
};

// Accepts connections on 127.0.0.1 and never answers: a server that has stopped responding.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return port_; }
  // Whether a client has connected (and waits for a greeting that never comes).
  bool Connected() const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A self-signed certificate for "localhost"; returns the certificate path, the key beside it.
std::string MakeSelfSignedCertificate(const std::string& folder, const std::string& name);

// Records the library's callbacks and answers them from the given lists.
struct MailCallbacks {
  std::deque<TVerifyChoice> VerifyAnswers;  // empty: reject
  int VerifyCalls = 0;
  std::string LastSubject;
  std::vector<unsigned char> LastSerial;
  int64_t LastCurrent = -1, LastTotal = -1;
  int TimeoutCalls = 0;
};

TSendMailFunction LoadSendMail();

// Sends through the library with the given record; the certificate files live in `certFolder`.
std::string CallSendMail(StructSendMail mail, const std::string& certFolder, MailCallbacks& callbacks);

// The tests' program folder gets the mail library the build made.
void InstallMailLibrary();

// A record for the local server with the tests' login.
StructSendMail LocalMail(const SmtpServer& server, const std::string& messageFile, bool tls);

}  // namespace ravelo::test
