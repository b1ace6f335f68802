/*
 * Fetches the update list over HTTP on a background thread and turns the comparison with the
 * running version into a result for the status indicator. StartVersionCheck shows the failure
 * state, then Setup stores what the check needs and Resume starts Execute, which goes through
 * CheckForNewVersion, ScaricaFile and CaricaFileHTTP and posts the result to the mailbox object.
 * One TDownloadStop is passed down that whole path, so that destroying the check can interrupt the
 * transfer. A failed download comes back as an empty file name and ends as kCheckFailed.
 */
#include "catalog/VersionCheckerThread.h"

#include <exception>

#include <QObject>
#include <QPointer>
#include <curl/curl.h>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/Handover.h"
#include "foundation/Log.h"
#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "ui/Exceptmessage.h"
#include "ui/Help.h"

namespace ravelo {

// Trailing slashes are cut because the list path begins with one: "host//" becomes "host".
std::string UpdateServer() {
  std::string server = Trim(UserConfig() ? UserConfig()->ReadString("Interfaccia", "ServerAggiornamenti",
                                                                    kDefaultUpdateServer)
                                         : std::string(kDefaultUpdateServer));
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server;
}

std::string UpdateListUrl() { return UpdateServer() + kUpdateListPath; }

int CompareVersions(const std::string& current, const std::string& listed) {
  const std::int32_t mine = VersionToNumber(current, 3);
  const std::int32_t theirs = VersionToNumber(listed, 3);
  // A program missing from the list arrives here with an empty text, and so counts as a failed
  // check, not as up to date.
  if (Trim(listed).empty() || theirs < 0 || mine < 0) return kCheckFailed;
  return mine < theirs ? kNewerVersion : kUpToDate;
}

std::string ReadUpdateValue(const std::string& file, const std::string& name) {
  if (!FileExists(file)) return {};
  return Trim(ReadWindows1252Lines(file).Value(name));
}

namespace {

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  // libcurl takes a count other than the one it passed in as a write error and ends the transfer.
  return size * count;
}

// One GET: an easy handle in a multi handle of its own, whose wait a stop can end.
class THttpTransfer {
 public:
  THttpTransfer() {
    if (!easy_ || !multi_) throw Exception("HTTP client not available");
  }
  ~THttpTransfer() {
    // The easy handle must leave the multi handle before either is cleaned up; the members are
    // destroyed only after this body.
    if (added_) ::curl_multi_remove_handle(multi_.get(), easy_.get());
  }
  THttpTransfer(const THttpTransfer&) = delete;
  THttpTransfer& operator=(const THttpTransfer&) = delete;

  CURL* Easy() const { return easy_.get(); }
  // The transfer's result; CURLE_ABORTED_BY_CALLBACK when stop ended it.
  CURLcode Perform(TDownloadStop* stop);

 private:
  std::unique_ptr<CURL, void (*)(CURL*)> easy_{::curl_easy_init(), ::curl_easy_cleanup};
  std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi_{::curl_multi_init(), ::curl_multi_cleanup};
  bool added_ = false;
};

CURLcode THttpTransfer::Perform(TDownloadStop* stop) {
  if (::curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK) return CURLE_FAILED_INIT;
  added_ = true;
  // Lets Stop cut the poll below short from another thread; curl_multi_wakeup is made for such
  // calls.
  if (stop) stop->SetWakeUp([multi = multi_.get()] { ::curl_multi_wakeup(multi); });
  bool stopped = false;
  for (int running = 1; running > 0;) {
    // Tested before each step: a stop that came before SetWakeUp is seen here, and one that comes
    // just after this test makes the next poll return at once instead of waiting up to a second.
    if (stop && stop->Stopped()) {
      stopped = true;
      break;
    }
    if (::curl_multi_perform(multi_.get(), &running) != CURLM_OK) break;
    if (running > 0) ::curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
  }
  // Taken back while the multi handle still exists. Stop calls the function under the mutex that
  // SetWakeUp locks, so after this line it can no longer reach the handle.
  if (stop) stop->SetWakeUp({});
  if (stopped) return CURLE_ABORTED_BY_CALLBACK;
  int left = 0;
  // The outcome of the transfer comes as a message, not from curl_multi_perform, whose own code
  // covers only the multi handle.
  while (const CURLMsg* message = ::curl_multi_info_read(multi_.get(), &left))
    if (message->msg == CURLMSG_DONE) return message->data.result;
  return CURLE_FAILED_INIT;
}

bool IsStopped(const TDownloadStop* stop) { return stop && stop->Stopped(); }

}  // namespace

void TDownloadStop::Stop() {
  // The flag comes first, so that the woken transfer finds it set.
  stopped_ = true;
  std::lock_guard lock(mutex_);
  if (wakeUp_) wakeUp_();
}

void TDownloadStop::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

void CaricaFileHTTP(const std::string& url, const std::string& target, TDownloadStop* stop) {
  static std::once_flag initialised;
  // The global set-up must run once before a handle is made, even when two threads download at the
  // same time.
  std::call_once(initialised, [] { ::curl_global_init(CURL_GLOBAL_DEFAULT); });
  THttpTransfer transfer;
  CURL* curl = transfer.Easy();
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  ::curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  ::curl_easy_setopt(curl, CURLOPT_PROXY, "");
  ::curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  ::curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  ::curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  ::curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  ::curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  ::curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  ::curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  ::curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  ::curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = transfer.Perform(stop);
  // A stop is the owner's wish, not a failure to report; a transfer that failed or timed out
  // before the stop came is still that failure.
  if (code == CURLE_ABORTED_BY_CALLBACK && IsStopped(stop)) throw Exception("Download stopped");
  // A stop is raised above, outside this block, and so goes up without being reported here.
  try {
    // The error buffer has the more detailed text but can stay empty, as libcurl does not fill it
    // for every failure.
    if (code != CURLE_OK) throw Exception(error[0] ? error : ::curl_easy_strerror(code));
    // The body was gathered in memory, so target is touched only after a complete transfer.
    if (!WriteFileAtomically(target, body)) ThrowFileError<Exception>("Cannot create file", target);
  } catch (const Exception& e) {
    ReportError("", &e, "CaricaFileHTTP", 0, "VersionCheckerThread", 2);
    throw;
  }
}

std::string ScaricaFile(const std::string& url, const std::string& tempFolder, const std::string& local,
                        bool overwrite, TDownloadStop* stop) {
  // The file name is appended as it is, so tempFolder must end with a separator.
  const std::string document = tempFolder + "updates.txt";
  try {
    CaricaFileHTTP(url, document, stop);
    std::string bytes;
    if (!ReadWholeFile(document, bytes)) ThrowFileError<Exception>("Cannot open file", document);
    // Without overwrite an existing local stays as it is, and its name is still returned as a
    // success.
    if (overwrite || !FileExists(local))
      if (!WriteFileAtomically(local, bytes)) ThrowFileError<Exception>("Cannot create file", local);
    return local;
  } catch (const std::exception& e) {
    if (!IsStopped(stop)) ReportError("", &e, "ScaricaFile", 0, "VersionCheckerThread", 2);
    return {};
  }
}

int CheckForNewVersion(const std::string& url, const std::string& tempFolder, const std::string& programName,
                       const std::string& currentVersion, TDownloadStop* stop) {
  const std::string local = tempFolder + "updates.upd";
  if (ScaricaFile(url, tempFolder, local, true, stop).empty()) return kCheckFailed;
  return CompareVersions(currentVersion, ReadUpdateValue(local, programName));
}

// ---------------------------------------------------------------------------------------------
// The thread

TVersionCheckerThread::TVersionCheckerThread(bool) : mailbox_(std::make_unique<QObject>()) {}

TVersionCheckerThread::~TVersionCheckerThread() {
  // Stopped before the join, which would otherwise last until the transfer ended or timed out;
  // joined before the members that Execute uses are destroyed.
  stop_.Stop();
  if (thread_.joinable()) thread_.join();
}

void TVersionCheckerThread::Setup(const std::string& programName, const std::string& currentVersion,
                                  QObject* receiver, std::function<void(int result)> callback) {
  programName_ = programName;
  currentVersion_ = currentVersion;
  url_ = UpdateListUrl();
  tempFolder_ = UserTempFolder();
  // QPointer turns null when the receiver is destroyed, and the callback is then skipped.
  deliver_ = [receiver = QPointer<QObject>(receiver), callback = std::move(callback)](int result) {
    if (receiver && callback) callback(result);
  };
}

void TVersionCheckerThread::Resume() { thread_ = std::thread([this] { Execute(); }); }

void TVersionCheckerThread::Execute() {
  int result = kCheckFailed;
  try {
    result = CheckForNewVersion(url_, tempFolder_, programName_, currentVersion_, &stop_);
  } catch (const std::exception&) {
    // A failing check leaves the indicator in its failure state.
    LogCurrentException("Checking for a new version");
  }
  // Handed over without waiting: the owner may be waiting for this thread on the GUI thread.
  if (!stop_.Stopped())
    QMetaObject::invokeMethod(mailbox_.get(), HandedOver([deliver = deliver_, result] { deliver(result); }),
                              Qt::QueuedConnection);
  finished_ = true;
}

std::unique_ptr<TVersionCheckerThread> StartVersionCheck(QObject* receiver,
                                                         std::function<void(int result)> showResult) {
  // Must come before the move into Setup, after which showResult can no longer be relied on.
  showResult(kCheckFailed);
  if (!ProgramSettings.CheckVersion) return nullptr;
  auto check = std::make_unique<TVersionCheckerThread>(true);
  check->Setup(std::string(kProductWord), std::string(kVersion), receiver, std::move(showResult));
  try {
    check->Resume();
  } catch (const std::exception& e) {
    ReportError("", &e, "StartVersionCheck", 0, "VersionCheckerThread", 2);
    return nullptr;
  }
  return check;
}

bool VersionIndicator(int result, TVersionIndicator& indicator) {
  switch (result) {
    case kNewerVersion:
      // Read as 0x00BBGGRR, 255 is pure red, 32768 (0x8000) a mid green, and 33023 (0x80FF) full
      // red with half green, an orange.
      indicator = {"E' disponibile una versione più recente del programma.", 255, "Aggiorna"};
      return true;
    case kUpToDate:
      indicator = {"Il programma risulta essere aggiornato.", 32768, std::string(kVersion)};
      return true;
    case kCheckFailed:
      indicator = {"Non è stato possibile connettersi al server degli aggiornamenti. Per determinare se esiste una "
                   "nuova versione del programma collegarsi a " +
                       UpdateServer() + ".",
                   33023, std::string(kVersion)};
      return true;
    default:
      return false;
  }
}

}  // namespace ravelo
