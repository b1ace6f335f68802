#pragma once
// The mail record and the mail queue. Everything here runs on the GUI thread; at most one
// mail is being sent at a time, by a TMailThread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/StringList.h"
#include "output/Structsendmail.h"

class QObject;

namespace ravelo {

class TMailThread;

// Colours of the mail status light.
inline constexpr int kMailLedRed = 255;
inline constexpr int kMailLedGreen = 0x8000;
inline constexpr int kMailLedYellow = 0xFFFF;

enum TMailStatus { msQueued = 0, msSending = 1, msSent = 2, msFailed = 3 };

struct TStrutturaMail {
  std::string From, To, Cc, Bcc, Subject;
  std::vector<std::string> Body;  // one entry per line
  std::vector<std::string> Attachments;  // full paths
  // The files made for this mail alone (exported captures, their zip), which go once it is sent
  // or has failed.
  std::vector<std::string> MadeFiles;
  TMailStatus Status = msQueued;
  std::string StatusText;
  std::string Reason;  // why it was not sent, in the user's language; empty unless it failed

  // The mail failed for reason: its status and the text the failure list shows; its made files
  // are removed.
  void Fail(const std::string& reason);
  // The server took the mail: its status and text; its made files are removed.
  void Sent();

  // Writes the message file: the header lines, an empty line and the body, in CR LF lines.
  // A header field holding a carriage return or line feed raises std::invalid_argument.
  void WriteMessageFile(const std::string& path) const;
};

// Removes the files made for a mail once it is sent, has failed or will not be sent; what cannot
// be removed stays.
void RemoveMailFiles(const std::vector<std::string>& files);

// The queue's view of the main window's status line.
struct TMailStatusView {
  std::function<void(const std::string& text, int colour)> ShowMailStatus;
  std::function<void()> FitStatusPanel;
  // Tells the user that a mail was not sent, and why; may be unset.
  std::function<void(const std::string& text)> ShowMailError;
};

class TMailManager {
 public:
  explicit TMailManager(TMailStatusView view);
  // Cancels a sending in progress and waits for its thread before the queue is freed.
  ~TMailManager();
  TMailManager(const TMailManager&) = delete;
  TMailManager& operator=(const TMailManager&) = delete;

  // Takes the account of section EMail of the user settings; a password given at the prompt
  // is replaced by the stored one. A mail being sent keeps the account it started with.
  void ReadSettings();
  void Enqueue(std::unique_ptr<TStrutturaMail> mail);
  void ProcessQueue();
  // Shows the queue's state in the status line, in the language of the moment.
  void ShowQueueStatus() const;
  void StartMail(TStrutturaMail* mail);
  std::string GetPassword();
  void MailFinished();
  // One "<status text>=<n>" line per queued mail: 2 failed, 1 waiting or sending, 0 sent.
  TStringList ErrorLogLines() const;
  // Mails waiting or being sent.
  int PendingCount() const;
  bool Sending() const { return thread_ != nullptr; }
  // Waits until the sending in progress has ended, handling the GUI's events meanwhile; with
  // cancel, the sender's questions are answered "no" without asking.
  void WaitForSender(bool cancel);

  static std::string RememberedCertificatePath();
  static std::string TempCertificatePath();

  std::string Username, Password, ServerSMTP, PortaSMTP;
  bool UseTLS = true;
  // Asks the user about a server certificate; unset, every unknown certificate is rejected.
  std::function<TVerifyChoice(const StructCertificate&)> VerifyCertificate;

 private:
  friend class TMailThread;
  // Posted by the sender when it has ended: frees it, tells a failure and goes on with the queue.
  void SenderEnded();
  // Without a server every waiting mail fails at once, before anything asks for a password;
  // the mails that failed.
  std::vector<TStrutturaMail*> FailMailsWithoutServer();
  void TellFailure(const TStrutturaMail& mail) const;

  TMailStatusView view_;
  std::unique_ptr<QObject> context_;  // receives the sender's posted end; gone with the manager
  std::vector<std::unique_ptr<TStrutturaMail>> queue_;
  TStrutturaMail* current_ = nullptr;
  std::unique_ptr<TMailThread> thread_;
};

}  // namespace ravelo
