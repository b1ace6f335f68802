#include "catalog/VersionCheckerThread.h"

#include <exception>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QPointer>
#include <curl/curl.h>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "ui/Exceptmessage.h"
#include "ui/Help.h"

namespace ravelo {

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
  return size * count;
}

}  // namespace

void CaricaFileHTTP(const std::string& url, const std::string& target) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { ::curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, void (*)(CURL*)> curl(::curl_easy_init(), ::curl_easy_cleanup);
  if (!curl) throw Exception("HTTP client not available");
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  ::curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  ::curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  ::curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  ::curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  ::curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  ::curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  ::curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
  ::curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  ::curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  ::curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
  ::curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  const CURLcode code = ::curl_easy_perform(curl.get());
  try {
    if (code != CURLE_OK) throw Exception(error[0] ? error : ::curl_easy_strerror(code));
    if (!WriteFileAtomically(target, body)) throw Exception("Cannot create file " + target);
  } catch (const Exception& e) {
    ReportError("", &e, "CaricaFileHTTP", 0, "VersionCheckerThread", 2);
    throw;
  }
}

std::string ScaricaFile(const std::string& url, const std::string& tempFolder, const std::string& local,
                        bool overwrite) {
  const std::string document = tempFolder + "updates.txt";
  try {
    CaricaFileHTTP(url, document);
    std::string bytes;
    if (!ReadWholeFile(document, bytes)) throw Exception("Cannot open file " + document);
    if (overwrite || !FileExists(local))
      if (!WriteFileAtomically(local, bytes)) throw Exception("Cannot create file " + local);
    return local;
  } catch (const std::exception& e) {
    ReportError("", &e, "ScaricaFile", 0, "VersionCheckerThread", 2);
    return {};
  }
}

int CheckForNewVersion(const std::string& url, const std::string& tempFolder, const std::string& programName,
                       const std::string& currentVersion) {
  const std::string local = tempFolder + "updates.upd";
  if (ScaricaFile(url, tempFolder, local, true).empty()) return kCheckFailed;
  return CompareVersions(currentVersion, ReadUpdateValue(local, programName));
}

// ---------------------------------------------------------------------------------------------
// The thread

TVersionCheckerThread::TVersionCheckerThread(bool) {}

void TVersionCheckerThread::Setup(const std::string& programName, const std::string& currentVersion,
                                  QObject* receiver, std::function<void(int result)> callback) {
  programName_ = programName;
  currentVersion_ = currentVersion;
  url_ = UpdateListUrl();
  tempFolder_ = UserTempFolder();
  deliver_ = [receiver = QPointer<QObject>(receiver), callback = std::move(callback)](int result) {
    if (receiver && callback) callback(result);
  };
}

void TVersionCheckerThread::Resume() {
  try {
    std::thread([this] { Execute(); }).detach();
  } catch (...) {
    delete this;
    throw;
  }
}

void TVersionCheckerThread::Execute() {
  int result = kCheckFailed;
  try {
    result = CheckForNewVersion(url_, tempFolder_, programName_, currentVersion_);
  } catch (const std::exception&) {
    // A failing check leaves the indicator in its failure state.
  }
  // Handed over without waiting, so that a closing program never waits for the check.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [deliver = std::move(deliver_), result] { deliver(result); }, Qt::QueuedConnection);
  delete this;
}

void StartVersionCheck(QObject* receiver, std::function<void(int result)> showResult) {
  showResult(kCheckFailed);
  if (!ProgramSettings.CheckVersion) return;
  auto* thread = new TVersionCheckerThread(true);
  thread->Setup(std::string(kProductWord), std::string(kVersion), receiver, std::move(showResult));
  try {
    thread->Resume();
  } catch (const std::exception& e) {
    ReportError("", &e, "StartVersionCheck", 0, "VersionCheckerThread", 2);
  }
}

bool VersionIndicator(int result, TVersionIndicator& indicator) {
  switch (result) {
    case kNewerVersion:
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
