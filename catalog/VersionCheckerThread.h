#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;

// The update check: once per start the update list is fetched from the update server in the
// background, and the running version is compared with the one listed for this program.
namespace ravelo {

// Results: a newer version is listed, the program is up to date, the check failed.
inline constexpr int kNewerVersion = 1;
inline constexpr int kUpToDate = 0;
inline constexpr int kCheckFailed = -1;

// The list's path on the server, and the server when none is set.
inline constexpr const char* kUpdateListPath = "/updates/updates.txt";
inline constexpr const char* kDefaultUpdateServer = "http://updates.ravelo.invalid";
// The update server (scheme and host): user setting "Interfaccia" "ServerAggiornamenti".
std::string UpdateServer();
std::string UpdateListUrl();

// kNewerVersion when listed is higher than current part by part, kUpToDate when it is equal or
// lower, kCheckFailed when listed is empty or no version.
int CompareVersions(const std::string& current, const std::string& listed);
// The value after the first "=" of the first line of file whose name part is name (compared
// without case), blanks trimmed; empty when there is none or no file.
std::string ReadUpdateValue(const std::string& file, const std::string& name);

// Ends a download from another thread: the download in progress, or the next one, raises at
// once.
class TDownloadStop {
 public:
  void Stop();
  bool Stopped() const { return stopped_; }
  // For the download in progress: how to wake it from its wait; empty between downloads.
  void SetWakeUp(std::function<void()> wakeUp);

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::function<void()> wakeUp_;
};

// One blocking HTTP GET (no proxy, with time-outs) whose body replaces target. Raises on a
// connection failure, a time-out, an HTTP error status or a stop, leaving target as it was.
void CaricaFileHTTP(const std::string& url, const std::string& target, TDownloadStop* stop = nullptr);
// Downloads url into "<tempFolder>updates.txt" and copies it onto local (replacing it only
// with overwrite). Returns local, or an empty text when the download failed or was stopped.
std::string ScaricaFile(const std::string& url, const std::string& tempFolder, const std::string& local,
                        bool overwrite, TDownloadStop* stop = nullptr);
// The whole check: the list downloaded through "<tempFolder>updates.upd" and the entry of
// programName compared with currentVersion.
int CheckForNewVersion(const std::string& url, const std::string& tempFolder, const std::string& programName,
                       const std::string& currentVersion, TDownloadStop* stop = nullptr);

// One check on a thread of its own, kept by its owner. Destroying it stops the download and
// waits for the thread; the result reaches the callback on the GUI thread only while this
// object and the receiver both exist.
class TVersionCheckerThread {
 public:
  explicit TVersionCheckerThread(bool createSuspended = true);
  ~TVersionCheckerThread();
  TVersionCheckerThread(const TVersionCheckerThread&) = delete;
  TVersionCheckerThread& operator=(const TVersionCheckerThread&) = delete;

  // GUI thread, before Resume.
  void Setup(const std::string& programName, const std::string& currentVersion, QObject* receiver,
             std::function<void(int result)> callback);
  // Starts the check. Raises std::system_error when no thread can be made.
  void Resume();
  // True once the result has been handed to the GUI thread.
  bool Finished() const { return finished_; }

 private:
  void Execute();

  std::string programName_, currentVersion_, url_, tempFolder_;
  // The callback behind a guard of the receiver, made on the GUI thread.
  std::function<void(int)> deliver_;
  // Lives on the GUI thread; a result posted to it goes with it.
  std::unique_ptr<QObject> mailbox_;
  TDownloadStop stop_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Shows the failure state at once; then, when the setting CheckVersion is on, starts the check
// of "Ravelo" 1.5.8 whose result reaches showResult while receiver and the returned check
// exist. Null when no check runs.
std::unique_ptr<TVersionCheckerThread> StartVersionCheck(QObject* receiver, std::function<void(int result)> showResult);

// What the status bar's update indicator shows for a result.
struct TVersionIndicator {
  std::string Hint;
  int Colour;  // 0x00BBGGRR
  std::string Label;
};
// False for a value that is no result (the indicator then stays as it is).
bool VersionIndicator(int result, TVersionIndicator& indicator);

}  // namespace ravelo
