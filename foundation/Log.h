#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ravelo {

// An append-only text log, one file per day: "<folder>Log_<year>_<month>_<day>.log", the day
// being the one the object was made. Each line is the regional date and time, ": " and the
// text. A file that cannot be opened is skipped silently.
class TLog {
 public:
  // Creates folder when missing.
  explicit TLog(const std::string& folder);

  const std::string& FileName() const { return fileName_; }
  void Write(const std::string& text);
  // One line per entry, all with the same time stamp.
  void WriteLines(const std::vector<std::string>& lines);

 private:
  std::string fileName_;
};

// "<per-user application data>/<program>/Debug/", where the log and the error report go.
std::string DebugFolder();

// For a failure the program gets over without telling the user: writes text to the day's log
// in the debug folder (standard error when that fails). Never throws.
void LogLine(std::string_view text) noexcept;

// The same inside a catch block: writes "<where>: <the text of the exception being handled>".
void LogCurrentException(std::string_view where) noexcept;

}  // namespace ravelo
