#include "foundation/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ravelo {

TAtomicFileWriter::TAtomicFileWriter(std::string path, mode_t newMode)
    : path_(std::move(path)), temporary_(path_ + ".tmpXXXXXX") {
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
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Drop();
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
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
  TAtomicFileWriter writer(path, newMode);
  return writer.Write(contents) && writer.Commit();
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
