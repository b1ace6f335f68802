#include "foundation/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "foundation/Support/Supportfiles.h"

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

// The temporary files of this process that exist, and the folders they were made in this
// run: one lock guards both and the journal, so that removing the leftovers of earlier runs
// never takes a file being written.
struct TTemporaryFiles {
  std::mutex lock;
  std::string journal;
  std::set<std::string, std::less<>> live, folders;
};

TTemporaryFiles& Temporaries() {
  static TTemporaryFiles* files = new TTemporaryFiles;  // used by writers until the very end
  return *files;
}

// The folder a path's temporary file goes to, absolute, with a final "/".
std::string FolderOf(const std::string& path) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
  return ec ? std::string() : folder.lexically_normal().string() + "/";
}

// Appends the folder to the journal once per run; the caller holds the lock.
void RecordFolder(TTemporaryFiles& files, const std::string& folder) {
  if (files.journal.empty() || folder.empty() || files.folders.count(folder)) return;
  const int fd = ::open(files.journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string entry = folder + '\0';
  if (WriteAll(fd, entry)) files.folders.insert(folder);
  ::close(fd);
}

}  // namespace

TAtomicFileWriter::TAtomicFileWriter(std::string path, mode_t newMode)
    : path_(std::move(path)), temporary_(path_ + std::string(kTemporaryPattern)) {
  mode_t mode = newMode;
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      // A device takes the bytes itself: renaming a file over it would replace the device node.
      if (S_ISCHR(st.st_mode)) {
        device_ = true;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
      } else {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      }
      if (fd_ < 0) error_ = errno;
      return;
    }
    mode = st.st_mode & 07777;
  }
  const std::string folder = FolderOf(path_);
  {
    TTemporaryFiles& files = Temporaries();
    const std::lock_guard<std::mutex> hold(files.lock);
    RecordFolder(files, folder);
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ >= 0) {
      files.live.insert(temporary_);
      // Another process that removes leftovers leaves a locked file alone.
      ::flock(fd_, LOCK_EX | LOCK_NB);
    }
  }
  if (fd_ < 0)
    error_ = errno;
  else if (::fchmod(fd_, mode) != 0)
    Drop();
}

TAtomicFileWriter::~TAtomicFileWriter() { Drop(); }

void TAtomicFileWriter::Forget() {
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  files.live.erase(temporary_);
}

void TAtomicFileWriter::Drop() {
  if (fd_ < 0) return;
  error_ = errno;
  ::close(fd_);
  fd_ = -1;
  if (!device_) {
    ::unlink(temporary_.c_str());
    Forget();
  }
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
  if (device_) {
    const int fd = std::exchange(fd_, -1);
    error_ = EBADF;  // written: nothing more goes to the device
    return ::close(fd) == 0;
  }
  if (::fsync(fd_) != 0) {
    Drop();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    ::unlink(temporary_.c_str());
    Forget();
    errno = error_;
    return false;
  }
  Forget();
  error_ = EBADF;  // committed: nothing more is written
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode) {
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

namespace {

// Removes one leftover unless this process or another one still writes it; false when it stays.
bool RemoveLeftover(const std::string& path) {
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  if (files.live.count(path)) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return true;  // not a file of ours
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  const bool removed = ::unlink(path.c_str()) == 0 || errno == ENOENT;
  if (!removed) std::fprintf(stderr, "Cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
  if (fd >= 0) ::close(fd);
  return removed;
}

// Removes the leftovers of one folder, and of its sub-folders when recursive except those in
// skip; names are matched before anything else is looked at. False when one stays.
bool RemoveLeftoversIn(const std::string& folder, bool recursive, const std::set<std::string, std::less<>>& skip) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return true;
  bool clean = true;
  std::vector<std::string> below;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsAtomicWriteLeftover(name)) {
      if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) clean &= RemoveLeftover(folder + std::string(name));
    } else if (recursive) {
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
      }
      if (type == DT_DIR) below.push_back(folder + std::string(name) + "/");
    }
  }
  ::closedir(dir);
  for (const std::string& sub : below)
    if (!skip.count(sub)) clean &= RemoveLeftoversIn(sub, true, skip);
  return clean;
}

}  // namespace

void RemoveAtomicWriteLeftovers(const std::string& folder, bool recursive) {
  RemoveLeftoversIn(WithTrailingSlash(folder), recursive, {});
}

void SetTemporaryFileJournal(const std::string& journal) {
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  files.journal = journal;
  files.folders.clear();
}

void RemoveTemporaryLeftovers(const std::string& tree, const std::vector<std::string>& folders) {
  TTemporaryFiles& files = Temporaries();
  std::string journal, recorded;
  {
    const std::lock_guard<std::mutex> hold(files.lock);
    journal = files.journal;
  }
  std::set<std::string, std::less<>> flat;
  for (const std::string& folder : folders) flat.insert(WithTrailingSlash(folder));
  if (!journal.empty() && ReadWholeFile(journal, recorded))
    for (std::size_t start = 0, end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1)
      if (end > start) flat.insert(recorded.substr(start, end - start));
  std::set<std::string, std::less<>> unclean;
  const std::string root = WithTrailingSlash(tree);
  if (!root.empty()) {
    flat.erase(root);
    if (!RemoveLeftoversIn(root, true, flat)) unclean.insert(root);
  }
  for (const std::string& folder : flat)
    if (!RemoveLeftoversIn(folder, false, {})) unclean.insert(folder);
  if (journal.empty()) return;

  // The journal keeps the folders that still hold a leftover and those of this run.
  const std::lock_guard<std::mutex> hold(files.lock);
  unclean.insert(files.folders.begin(), files.folders.end());
  std::string entries;
  for (const std::string& folder : unclean) entries += folder + '\0';
  const std::string temporary = journal + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = WriteAll(fd, entries) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), journal.c_str()) != 0) ::unlink(temporary.c_str());
}

namespace {

// Reads the open file to its end: each read goes to where(bytes so far) with room for at most
// room bytes, and read(count) takes what came. Closes the file; false, with errno kept, on a
// failed read.
bool ReadToEnd(int fd, const std::function<char*(std::size_t& room)>& where,
               const std::function<void(std::size_t)>& read) {
  for (;;) {
    std::size_t room = 0;
    char* into = where(room);
    const ssize_t n = ::read(fd, into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    read(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(65536);
  return ReadToEnd(
      fd,
      [&buffer](std::size_t& room) {
        room = buffer.size();
        return buffer.data();
      },
      [&](std::size_t n) { piece(std::string_view(buffer.data(), n)); });
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read straight into a buffer of the file's size, grown only when the file grows meanwhile
  // (or has no size of its own, as a pipe).
  struct stat st {};
  std::string out(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536,
                  '\0');
  std::size_t used = 0;
  const bool read = ReadToEnd(
      fd,
      [&](std::size_t& room) {
        if (used == out.size()) out.resize(out.size() * 2);
        room = out.size() - used;
        return out.data() + used;
      },
      [&used](std::size_t n) { used += n; });
  if (!read) return false;
  out.resize(used);
  contents = std::move(out);
  return true;
}

}  // namespace ravelo
