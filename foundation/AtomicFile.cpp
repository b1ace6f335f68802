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
#include <vector>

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

// A device takes the bytes itself: renaming a file over it would replace the device node.
bool WriteToDevice(const std::string& path, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, contents);
  const int saved = errno;
  if (::close(fd) != 0 || !ok) {
    if (!ok) errno = saved;
    return false;
  }
  return true;
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string path, mode_t newMode)
    : path_(std::move(path)), temporary_(path_ + std::string(kTemporaryPattern)) {
  mode_t mode = newMode;
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  fd_ = ::mkstemp(temporary_.data());
  if (fd_ < 0)
    error_ = errno;
  else if (::fchmod(fd_, mode) != 0)
    Drop();
}

TAtomicFileWriter::~TAtomicFileWriter() { Drop(); }

void TAtomicFileWriter::Drop() {
  if (fd_ < 0) return;
  error_ = errno;
  ::close(fd_);
  ::unlink(temporary_.c_str());
  fd_ = -1;
  errno = error_;
}

bool TAtomicFileWriter::Failed() const {
  if (fd_ >= 0) return false;
  errno = error_ != 0 ? error_ : EBADF;
  return true;
}

bool TAtomicFileWriter::Write(std::string_view data) {
  if (Failed()) return false;
  if (WriteAll(fd_, data)) return true;
  Drop();
  return false;
}

bool TAtomicFileWriter::Commit() {
  if (Failed()) return false;
  if (::fsync(fd_) != 0) {
    Drop();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    ::unlink(temporary_.c_str());
    errno = error_;
    return false;
  }
  error_ = EBADF;  // committed: nothing more is written
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISCHR(st.st_mode)) return WriteToDevice(path, contents);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  TAtomicFileWriter writer(path, newMode);
  return writer.Write(contents) && writer.Commit();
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

bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  std::string out;
  if (!ReadFileInPieces(path, [&out](std::string_view piece) { out.append(piece); })) return false;
  contents = std::move(out);
  return true;
}

}  // namespace ravelo
