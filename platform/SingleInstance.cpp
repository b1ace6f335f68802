/*
 * Holds a non-blocking exclusive flock through a descriptor that stays open as long as the guard
 * keeps the lock.
 */
#include "platform/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/Folders.h"
#include "foundation/SystemError.h"

namespace ravelo::platform {

SingleInstanceGuard::SingleInstanceGuard(const std::string& executableFileName)
    : path_(RuntimeFolder() + "/Morvanta." + executableFileName) {
  // The lock belongs to the open file, so a started program that inherited the descriptor would
  // keep it held; O_CLOEXEC prevents that.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = errno;
    failedStep_ = "Cannot create file";
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno == EWOULDBLOCK ? kAlreadyRunning : errno;
    failedStep_ = "Cannot lock file";
    ::close(fd);
    return;
  }
  fd_ = fd;
}

std::string SingleInstanceGuard::FailureText() const {
  if (Acquired() || AlreadyRunning()) return {};
  return FileErrorText(failedStep_, path_, error_);
}

SingleInstanceGuard::~SingleInstanceGuard() { Release(); }

void SingleInstanceGuard::Release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // Makes a second call, such as the destructor's, do nothing.
  fd_ = -1;
}

}  // namespace ravelo::platform
