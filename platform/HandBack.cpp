#include "platform/HandBack.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Folders.h"

namespace ravelo::platform {
namespace {

// The first numbers tried by the sender; the folder never holds more than a few files.
constexpr std::int64_t kMaxHandBackNumber = 1'000'000;

// An open descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsPrivateFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The folder, opened and checked on its descriptor; -1, with errno set, when it is not ours and
// private.
int OpenFolder() {
  const std::string folder = HandBackFolder();
  if (folder.empty()) return -1;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && IsPrivateFolder(st)) return fd;
  if (fd >= 0) {
    ::close(fd);
    errno = EACCES;
  }
  return -1;
}

HandBackId IdOf(std::int64_t number, const struct stat& st) {
  return {number, static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint32_t>(st.st_dev)};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Tries the names from "Quembi_0" on until take succeeds, or fails for another reason than
// the name being taken; the number taken, or -1 with errno set.
template <typename Take>
std::int64_t TakeLowestFreeNumber(Take take) {
  for (std::int64_t n = 0; n < kMaxHandBackNumber; ++n) {
    if (take(HandBackFileName(n).c_str())) return n;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the unnamed file open as fd a name in the folder. Linking the descriptor itself needs
// privilege on older kernels; its path below /proc does not.
bool LinkUnnamed(int fd, int folder, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;  // ENOENT: no /proc
  return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
}

}  // namespace

std::string HandBackFileName(std::int64_t number) { return "Quembi_" + std::to_string(number); }

std::string HandBackFolderPath() {
  std::string folder = RuntimeFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/Ravelo-handback";
}

std::string HandBackFolder() {
  const std::string folder = HandBackFolderPath();
  const bool made = ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
  const int error = errno;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    errno = made ? errno : error;
    return {};
  }
  // A link, a file or another user's folder: not one the companion may write into.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EACCES : ENOTDIR;
    return {};
  }
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return {};
  return folder;
}

HandBackFile::HandBackFile() : folder_(OpenFolder()) {
  if (folder_ < 0) {
    error_ = errno;
    return;
  }
  fd_ = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error_ = errno;
    return;
  }
  // A file system without unnamed files: the file is named at once, and a sender killed while
  // it writes leaves it behind (the receiver never takes it for another capture).
  number_ = TakeLowestFreeNumber([this](const char* name) {
    fd_ = ::openat(folder_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd_ >= 0;
  });
  if (number_ < 0) error_ = errno;
}

HandBackFile::~HandBackFile() {
  const int error = errno;  // why a write failed, for the caller to tell
  if (fd_ >= 0) {
    ::close(fd_);
    if (!kept_ && number_ >= 0) ::unlinkat(folder_, HandBackFileName(number_).c_str(), 0);
  }
  if (folder_ >= 0) ::close(folder_);
  errno = error;
}

HandBackId HandBackFile::Id() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  return IdOf(number_, st);
}

bool HandBackFile::Keep() {
  if (kept_) return true;
  if (fd_ < 0) {
    errno = error_;
    return false;
  }
  if (::fsync(fd_) != 0) {
    error_ = errno;
    return false;
  }
  if (number_ < 0) {
    number_ = TakeLowestFreeNumber([this](const char* name) { return LinkUnnamed(fd_, folder_, name); });
    if (number_ < 0) {
      error_ = errno;
      return false;
    }
  }
  kept_ = true;
  return true;
}

std::optional<std::string> HandBackFile::Read() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

std::optional<HandBackId> WriteHandBackFile(std::string_view bytes) {
  HandBackFile file;
  if (file.Descriptor() < 0) {
    errno = file.Error();
    return std::nullopt;
  }
  if (!WriteAll(file.Descriptor(), bytes) || !file.Keep()) return std::nullopt;
  return file.Id();
}

namespace {

// Reads file number of the folder; with expected, only when it is that file.
HandBackRead ReadFile(std::int64_t number, const HandBackId* expected, std::string& bytes, std::uint64_t maxBytes) {
  bytes.clear();
  if (number < 0) return HandBackRead::kMissing;
  const Fd folder(OpenFolder());
  if (folder.get() < 0) return HandBackRead::kMissing;
  // Non-blocking, so that a pipe planted under the name cannot hold the program.
  const Fd file(::openat(folder.get(), HandBackFileName(number).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? HandBackRead::kMissing : HandBackRead::kRefused;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return HandBackRead::kRefused;
  // Another file under the name is not the one sent: it is left alone, as if there were none.
  if (expected && S_ISREG(st.st_mode) && !(IdOf(number, st) == *expected)) return HandBackRead::kMissing;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_nlink != 1 ||
      static_cast<std::uint64_t>(st.st_size) > maxBytes)
    return HandBackRead::kRefused;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != bytes.size()) {
    bytes.clear();
    return HandBackRead::kRefused;
  }
  return HandBackRead::kRead;
}

}  // namespace

HandBackRead ReadHandBackFile(std::int64_t number, std::string& bytes, std::uint64_t maxBytes) {
  return ReadFile(number, nullptr, bytes, maxBytes);
}

HandBackRead ReadHandBackFile(const HandBackId& file, std::string& bytes, std::uint64_t maxBytes) {
  return ReadFile(file.Number, &file, bytes, maxBytes);
}

void RemoveHandBackFile(std::int64_t number) {
  const Fd folder(OpenFolder());
  if (folder.get() >= 0 && number >= 0) ::unlinkat(folder.get(), HandBackFileName(number).c_str(), 0);
}

}  // namespace ravelo::platform
