#pragma once
// Sends one queued mail through the mail library on a thread of its own. The library's
// questions and the status line are carried out on the GUI thread while this thread waits.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "output/Mailmanager.h"
#include "output/Structsendmail.h"

namespace ravelo {

// The mail library "libs/vmime.so" beside the program, loaded once and kept for the run.
// Null when it is missing or cannot be loaded; MailLibraryError() then says why.
std::string MailLibraryPath();
void* LoadMailLibrary(const std::string& path = MailLibraryPath());
void UnloadMailLibrary();
std::string MailLibraryError();

// A failure of a known cause in the user's language, naming the server and port; "" for Other.
std::string MailCauseText(TMailFailure cause, const std::string& server, intptr_t port);
// A failure the library returned, in the user's language: its cause, or the text as it stands
// when the cause is not known.
std::string MailFailureReason(const std::string& libraryText, const std::string& server, intptr_t port);

// Progress in the status line: "<prefix> p% (current/total)...", p 0 when total is not above 0.
std::string MailProgressText(int64_t current, int64_t total);

class TMailThread {
 public:
  // Takes copies of the mail and of the manager's account settings on the GUI thread.
  TMailThread(TMailManager& manager, TStrutturaMail& mail);
  ~TMailThread();
  TMailThread(const TMailThread&) = delete;
  TMailThread& operator=(const TMailThread&) = delete;

  void Start();
  // From now on the sender asks nothing: certificates are rejected, time-outs not retried.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  bool Finished() const { return finished_; }
  void Join();

 private:
  void Execute();
  void SendCurrentMail();
  std::string CallSendMail(const std::string& messageFile);
  void ShowStatusSync(const std::string& text, int colour);
  // Runs fn on the GUI thread and waits; nothing once cancelled.
  void Sync(const std::function<void()>& fn);

  static TVerifyChoice VerifyCertificateCallback(StructCertificate* certificate, void* user);
  static void SendProgressCallback(int64_t current, int64_t total, void* user);
  static void SendTimeoutCallback(bool* retry, void* user);

  TMailManager& manager_;
  TStrutturaMail& mail_;
  const TStrutturaMail copy_;
  const std::string username_, password_, server_, rememberedPath_, tempPath_, messageFile_;
  const intptr_t port_;
  const bool useTls_;
  int64_t lastPercent_ = -1;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace ravelo
