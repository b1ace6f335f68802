#pragma once
// The binary interface between the program and its mail library "libs/vmime.so": one
// C export, SendMail, that sends one message over SMTP and calls back for certificate
// questions, progress and time-outs. The library is loaded at run time, so this header
// is all the two share.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

// One file to attach: the full path and the file name the recipient sees.
struct StructAttachment {
  const char* Path;
  const char* Reserved;  // always an empty text
  const char* FileName;
};

// Every field is pointer-sized. Numbers travel in the intptr_t fields.
struct StructSendMail {
  const char* Server;       // SMTP host name
  intptr_t Port;            // SMTP port; 0 or less picks 587 with TLS, 25 without
  const char* MessageFile;  // "Mail.eml": header lines, an empty line, the body (UTF-8)
  intptr_t UseTls;          // non-zero: STARTTLS is required before any authentication
  const char* Username;     // empty: no authentication
  intptr_t Reserved5;
  const char* Password;
  intptr_t Reserved7;
  intptr_t Reserved8;       // -1
  const std::atomic<bool>* Cancel;  // may be null; once true, the sending gives up at its next wait
  intptr_t TimeoutSeconds;  // seconds without progress before the time-out callback
  const StructAttachment* Attachments;
  intptr_t AttachmentCount;
};

// The server certificate being asked about. Serial and Subject stay valid during the call.
struct StructCertificate {
  int32_t IssueYear, IssueMonth, IssueDay, IssueHour, IssueMinute, IssueSecond;
  int32_t ExpiryYear, ExpiryMonth, ExpiryDay, ExpiryHour, ExpiryMinute, ExpirySecond;
  const unsigned char* Serial;
  int32_t SerialLength;
  const char* Subject;  // NUL-terminated UTF-8
};

enum TVerifyChoice : unsigned char { vcReject = 0, vcAcceptOnce = 1, vcAcceptAndRemember = 2 };

using TVerifyCallback = TVerifyChoice (*)(StructCertificate* certificate, void* user);
using TProgressCallback = void (*)(int64_t current, int64_t total, void* user);
using TTimeoutCallback = void (*)(bool* retry, void* user);

// Returns an empty text when the mail was sent, else the failure text. The text belongs
// to the library and stays valid until the same thread calls SendMail again.
using TSendMailFunction = const char* (*)(StructSendMail mail, const char* rememberedCertificate,
                                          const char* tempCertificate, TVerifyCallback verify,
                                          TProgressCallback progress, TTimeoutCallback timeout,
                                          void* user);

inline constexpr const char* kSendMailExport = "SendMail";

// The port a StructSendMail's Port and UseTls stand for.
inline intptr_t SmtpPort(intptr_t port, bool tls) { return port > 0 ? port : (tls ? 587 : 25); }

// A failure whose cause the library knows is returned as "<cause word>: <details>", so that the
// program can name the cause in the user's language; any other text is a failure as it stands.
enum class TMailFailure { Other, NoServer, HostNotFound, ConnectionRefused, TimedOut, AuthenticationFailed };

inline constexpr std::pair<TMailFailure, const char*> kMailFailureWords[] = {
    {TMailFailure::NoServer, "NoServer"},
    {TMailFailure::HostNotFound, "HostNotFound"},
    {TMailFailure::ConnectionRefused, "ConnectionRefused"},
    {TMailFailure::TimedOut, "TimedOut"},
    {TMailFailure::AuthenticationFailed, "AuthenticationFailed"}};

inline std::string MailFailureText(TMailFailure cause, const std::string& details) {
  for (const auto& [known, word] : kMailFailureWords)
    if (known == cause) return std::string(word) + ": " + details;
  return details;
}

// The cause of a failure text and the rest of it.
inline std::pair<TMailFailure, std::string> ParseMailFailure(const std::string& text) {
  for (const auto& [cause, word] : kMailFailureWords) {
    const std::string prefix = std::string(word) + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0) return {cause, text.substr(prefix.size())};
  }
  return {TMailFailure::Other, text};
}
