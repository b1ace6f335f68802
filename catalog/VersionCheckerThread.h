#pragma once

#include <functional>
#include <string>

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

// One blocking HTTP GET (no proxy, with time-outs) whose body replaces target. Raises on a
// connection failure, a time-out or an HTTP error status, leaving target as it was.
void CaricaFileHTTP(const std::string& url, const std::string& target);
// Downloads url into "<tempFolder>updates.txt" and copies it onto local (replacing it only
// with overwrite). Returns local, or an empty text when the download failed.
std::string ScaricaFile(const std::string& url, const std::string& tempFolder, const std::string& local,
                        bool overwrite);
// The whole check: the list downloaded through "<tempFolder>updates.upd" and the entry of
// programName compared with currentVersion.
int CheckForNewVersion(const std::string& url, const std::string& tempFolder, const std::string& programName,
                       const std::string& currentVersion);

// The thread of one check. It frees itself when it has finished; the result goes to the
// callback on the GUI thread, only while receiver still exists.
class TVersionCheckerThread {
 public:
  explicit TVersionCheckerThread(bool createSuspended = true);
  TVersionCheckerThread(const TVersionCheckerThread&) = delete;
  TVersionCheckerThread& operator=(const TVersionCheckerThread&) = delete;

  // GUI thread, before Resume.
  void Setup(const std::string& programName, const std::string& currentVersion, QObject* receiver,
             std::function<void(int result)> callback);
  // Starts the check; from then on the object belongs to its thread. Raises std::system_error
  // when no thread can be made (the object is then freed).
  void Resume();

 private:
  ~TVersionCheckerThread() = default;
  void Execute();

  std::string programName_, currentVersion_, url_, tempFolder_;
  // The callback behind a guard of the receiver, made on the GUI thread.
  std::function<void(int)> deliver_;
};

// Shows the failure state at once; then, when the setting CheckVersion is on, starts the check
// of "Ravelo" 1.5.8 whose result reaches showResult while receiver exists.
void StartVersionCheck(QObject* receiver, std::function<void(int result)> showResult);

// What the status bar's update indicator shows for a result.
struct TVersionIndicator {
  std::string Hint;
  int Colour;  // 0x00BBGGRR
  std::string Label;
};
// False for a value that is no result (the indicator then stays as it is).
bool VersionIndicator(int result, TVersionIndicator& indicator);

}  // namespace ravelo
