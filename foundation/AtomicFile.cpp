#include "foundation/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelo {
namespace {

// mkstemp replaces the six X by letters and digits.
constexpr std::string_view kTemporaryMark = ".tmp";
constexpr std::string_view kTemporaryPattern = ".tmpXXXXXX";

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode) {
  mode_t mode = newMode;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  std::string tmp = path + std::string(kTemporaryPattern);
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = ok ? errno : saved;
    ::unlink(tmp.c_str());
    errno = err;
    return false;
  }
  return true;
}

bool IsAtomicWriteLeftover(std::string_view fileName) {
  const std::size_t random = kTemporaryPattern.size() - kTemporaryMark.size();
  if (fileName.size() <= kTemporaryPattern.size()) return false;
  const std::string_view tail = fileName.substr(fileName.size() - kTemporaryPattern.size());
  return tail.substr(0, kTemporaryMark.size()) == kTemporaryMark &&
         std::all_of(tail.end() - random, tail.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
         });
}

void RemoveAtomicWriteLeftovers(const std::string& folder, bool recursive) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    const std::string path = it->path().string();
    if (fs::is_directory(status)) {
      if (recursive) RemoveAtomicWriteLeftovers(path, true);
    } else if (fs::is_regular_file(status) && IsAtomicWriteLeftover(it->path().filename().string()) &&
               ::unlink(path.c_str()) != 0) {
      std::fprintf(stderr, "Cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
    }
  }
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  contents = std::move(out);
  return true;
}

}  // namespace ravelo
