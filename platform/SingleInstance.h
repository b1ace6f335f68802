#pragma once

#include <string>

namespace ravelo::platform {

// Keeps a second copy of a program from starting: an exclusive lock on a file named
// "Morvanta.<executable file name>" in the runtime folder. The lock dies with the process,
// so a crash leaves nothing stale behind.
class SingleInstanceGuard {
 public:
  // The code reported when another instance holds the lock (as the Windows
  // ERROR_ALREADY_EXISTS the program's users know from its message).
  static constexpr int kAlreadyRunning = 183;

  explicit SingleInstanceGuard(const std::string& executableFileName);
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // True when this process holds the lock.
  bool Acquired() const { return fd_ >= 0; }
  // 0 when acquired; kAlreadyRunning, or the errno of a failure to open or lock the lock file.
  int ErrorCode() const { return error_; }
  // Another instance holds the lock.
  bool AlreadyRunning() const { return error_ == kAlreadyRunning; }
  // What kept the lock from being taken when no other instance holds it: the file, what failed
  // and the system's reason; empty otherwise.
  std::string FailureText() const;
  const std::string& LockPath() const { return path_; }

  // Releases the lock early; the destructor does it otherwise.
  void Release();

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  const char* failedStep_ = "";
};

}  // namespace ravelo::platform
