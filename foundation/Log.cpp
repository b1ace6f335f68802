/*
 * Appends time-stamped lines to a day's log file and lets a failure be noted without raising
 * another one. LogCurrentException builds its text and hands it to LogLine, which makes a new TLog
 * on each call, so the file name follows the date.
 */
#include "foundation/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "foundation/Clock.h"
#include "foundation/Support/Supportfiles.h"

namespace ravelo {

TLog::TLog(const std::string& folder) {
  ForceDirectories(folder);
  fileName_ = folder + "Log_" + DateToFileText(Now(), true) + ".log";
}

void TLog::Write(const std::string& text) { WriteLines({text}); }

void TLog::WriteLines(const std::vector<std::string>& lines) {
  const TDateTime now = Now();
  const std::string stamp = RegionalDateText(now) + " " + RegionalTimeText(now) + ": ";
  std::string text;
  for (const auto& line : lines) text += stamp + line + "\r\n";
  const int fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write on a file opened with O_APPEND puts all lines of the call at its end together.
  const ssize_t written = ::write(fd, text.data(), text.size());
  static_cast<void>(written);  // a log line that cannot be written is skipped
  ::close(fd);
}

std::string DebugFolder() { return GetAppDataSubFolder("Debug"); }

void LogLine(std::string_view text) noexcept {
  try {
    TLog(DebugFolder()).Write(std::string(text));
  } catch (...) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

void LogCurrentException(std::string_view where) noexcept {
  std::string line(where);
  try {
    // Rethrown to learn its type; with no exception being handled this would end the program.
    throw;
  } catch (const std::exception& e) {
    line += std::string(": ") + e.what();
  } catch (...) {
    line += ": an exception of unknown type";
  }
  LogLine(line);
}

}  // namespace ravelo
