/*
 * Gives mail tests a local SMTP peer and a direct way to call the mail library's send function.
 * SmtpServer runs a Python script as a child process and reads back the files found in its output
 * directory, while SilentServer listens but never accepts or answers. LocalMail fills a request
 * aimed at a running SmtpServer; CallSendMail hands it to the library loaded with dlopen, and the
 * callbacks record what they are told in the caller's MailCallbacks.
 */
#include "tests/output/MailTestSupport.h"

#include <dlfcn.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <filesystem>
#include <stdexcept>

#include "output/Mailthread.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/WaitUntil.h"

// The mail library is loaded with dlopen and keeps thread-local data; LeakSanitizer's record of
// such dynamic thread-local blocks can go stale, and reading a stale one at exit crashes its
// check. The programs that load it leave thread-local storage out of the roots (that can only
// report more, never hide a leak) and suppress what only thread-local storage holds.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// The sanitizer runtime finds this hook by its unmangled name, hence extern "C". Each "leak:"
// entry is matched against the function, source file or module names in an allocation's stack.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:allocate_dtv\nleak:_dlerror_run\nleak:_cupsGlobals\nleak:libglib-2.0.so\nleak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace ravelo::test {

void InstallMailLibrary() {
  // The process id keeps test programs running in parallel from writing to the same temporary
  // copy.
  const std::string target = MailLibraryPath(), copy = target + ".copy" + std::to_string(getpid());
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  std::filesystem::copy_file(RAVELO_BIN_DIR "/libs/vmime.so", copy, std::filesystem::copy_options::overwrite_existing);
  // The copy sits beside the target, so the rename replaces it in one step: another process
  // opening the path gets a whole library, never a half-written one.
  std::filesystem::rename(copy, target);
}

SmtpServer::SmtpServer(const std::string& certificate, const std::string& key, bool keep, bool smtputf8) {
  QStringList args{RAVELO_SMTP_SERVER, "--out", QString::fromStdString(dir_.Path())};
  if (!keep) args << "--discard";
  if (!smtputf8) args << "--no-smtputf8";
  if (!certificate.empty())
    args << "--cert" << QString::fromStdString(certificate) << "--key" << QString::fromStdString(key);
  process_.start("/usr/bin/python3", args);
  // Python starts in seconds on a busy machine: wait for the ready line, not for a pause.
  const QDeadlineTimer deadline(test::kWaitMs);
  // Also ends when the script dies early, so a failed start is reported at once with its stderr
  // instead of using up the deadline.
  while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
    if (!process_.canReadLine() && !process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) continue;
    // One read can bring several lines, so all complete ones are drained before waiting again;
    // lines ahead of the ready line are dropped.
    while (process_.canReadLine()) {
      const QByteArray line = process_.readLine().trimmed();
      if (line.startsWith("READY ")) {
        // Skips the six characters of "READY ", so "READY 2525" gives port 2525.
        port_ = line.mid(6).toInt();
        return;
      }
    }
  }
  throw std::runtime_error("the SMTP server said no READY line within a minute: " +
                           process_.readAllStandardError().toStdString());
}

SmtpServer::~SmtpServer() {
  // Closing the pipe gives the script end of file on its stdin; it is killed only if it has not
  // exited ten seconds later.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(10000)) process_.kill();
  process_.waitForFinished(5000);
}

// Gives an empty object when the file is missing or does not parse as a JSON object. The path is
// joined without a separator, so dir_.Path() has to end in a slash.
QJsonObject SmtpServer::Message(int n) const {
  QFile file(QString::fromStdString(dir_.Path() + std::to_string(n) + ".json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

std::string SmtpServer::AuthLog() const {
  QFile file(QString::fromStdString(dir_.Path() + "auth.log"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

SilentServer::SilentServer() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in address is still zero, so the kernel picks a free one and getsockname reads it
  // back. The kernel completes a client's handshake from the backlog, so connecting works although
  // nothing calls accept.
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket_, 1) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no listening socket");
  port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { close(socket_); }

// A listening socket polls readable once a connection waits to be accepted. The zero timeout makes
// this a snapshot, so callers have to repeat it to wait for a client.
bool SilentServer::Connected() const {
  pollfd waiting{socket_, POLLIN, 0};
  return poll(&waiting, 1, 0) == 1;
}

// Returns the certificate's path; the unencrypted key lies beside it with the extension .key. The
// folder must end in a slash. The subject carries markup characters, so text built from it shows
// whether they are escaped.
std::string MakeSelfSignedCertificate(const std::string& folder, const std::string& name) {
  const std::string certificate = folder + name + ".pem", key = folder + name + ".key";
  const ToolResult r = RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                                           certificate, "-days", "2", "-subj", "/CN=localhost/O=Prove <b>&amp;"});
  if (r.exitCode != 0) throw std::runtime_error("openssl: " + r.out);
  return certificate;
}

TSendMailFunction LoadSendMail() {
  // RTLD_NOW resolves the library's functions here, so a missing one fails with dlerror's text
  // rather than in the middle of a send.
  void* library = dlopen(RAVELO_BIN_DIR "/libs/vmime.so", RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(dlerror());
  return reinterpret_cast<TSendMailFunction>(dlsym(library, kSendMailExport));
}

namespace {

// Answers are used up in order, and an empty queue rejects: with one answer queued, a second call
// gets vcReject.
TVerifyChoice Verify(StructCertificate* certificate, void* user) {
  auto& callbacks = *static_cast<MailCallbacks*>(user);
  ++callbacks.VerifyCalls;
  callbacks.LastSubject = certificate->Subject;
  // Copied by length, because a binary serial may contain zero bytes.
  callbacks.LastSerial.assign(certificate->Serial, certificate->Serial + certificate->SerialLength);
  if (callbacks.VerifyAnswers.empty()) return vcReject;
  const TVerifyChoice answer = callbacks.VerifyAnswers.front();
  callbacks.VerifyAnswers.pop_front();
  return answer;
}

void Progress(int64_t current, int64_t total, void* user) {
  auto& callbacks = *static_cast<MailCallbacks*>(user);
  callbacks.LastCurrent = current;
  callbacks.LastTotal = total;
}

void Timeout(bool* retry, void* user) {
  ++static_cast<MailCallbacks*>(user)->TimeoutCalls;
  *retry = false;
}

}  // namespace

std::string CallSendMail(StructSendMail mail, const std::string& certFolder, MailCallbacks& callbacks) {
  // Loaded on the first call and kept for the life of the process; if loading throws, the next
  // call tries again.
  static const TSendMailFunction send = LoadSendMail();
  const std::string remembered = certFolder + "Smtp.cer", temp = certFolder + "Temp.cer";
  const char* result = send(mail, remembered.c_str(), temp.c_str(), Verify, Progress, Timeout, &callbacks);
  // A null result becomes an empty string, since std::string cannot be built from null.
  return result ? result : "";
}

StructSendMail LocalMail(const SmtpServer& server, const std::string& messageFile, bool tls) {
  StructSendMail mail{};
  mail.Server = "127.0.0.1";
  mail.Port = server.Port();
  // Only the pointer is stored: messageFile must outlive the returned struct's use and stay
  // unmodified.
  mail.MessageFile = messageFile.c_str();
  mail.UseTls = tls;
  mail.Username = "mario";
  mail.Password = "segreto";
  mail.Reserved8 = -1;
  mail.TimeoutSeconds = 30;
  return mail;
}

}  // namespace ravelo::test
