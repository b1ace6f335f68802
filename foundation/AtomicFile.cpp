#include "foundation/AtomicFile.h"

#include <algorithm>
#include <climits>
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

#include "foundation/Folders.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"

namespace ravelo {
namespace {

// A temporary file is named after its target, then this mark and six letters or digits (mkstemp
// replaces the six X by them): a name no file of the user's would have.
constexpr std::string_view kTemporaryMark = ".ravelo-tmp-";
constexpr std::string_view kTemporaryPattern = ".ravelo-tmp-XXXXXX";
constexpr std::size_t kRandomLetters = kTemporaryPattern.size() - kTemporaryMark.size();
// The mark of earlier versions, ".tmp": a user's file may end so too.
constexpr std::string_view kEarlierTemporaryMark = ".tmp";

// The temporary files of this process that exist, and the journal that records them: one
// lock guards both, so that removing the leftovers of earlier runs never takes a file being
// written.
struct TTemporaryFiles {
  std::mutex lock;
  std::string journal;
  std::set<std::string, std::less<>> live;
  std::set<std::string, std::less<>> linksRefused;  // absolute folders, each ending in "/"
};

TTemporaryFiles& Temporaries() {
  static TTemporaryFiles* files = new TTemporaryFiles;  // used by writers until the very end
  return *files;
}

std::function<void(TAtomicWriteStep)>& StepHook() {
  static auto* hook = new std::function<void(TAtomicWriteStep)>;
  return *hook;
}

void Step(TAtomicWriteStep step) {
  if (const auto& hook = StepHook()) hook(step);
}

// The absolute form of a path, as a record names it.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? std::string() : absolute.lexically_normal().string();
}

// One of the letters and digits that mkstemp puts in place of the X.
bool IsRandomLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A record's name: six letters or digits, as mkstemp makes them.
bool IsRecordName(std::string_view name) {
  return name.size() == kRandomLetters && std::all_of(name.begin(), name.end(), IsRandomLetter);
}

// The file a path names once its links are followed: a link is written through, so that it
// stays a link to the file it names. A link that names nothing yet names the file to make; the
// path itself when a link cannot be read; empty when the links go round in a loop (or are too
// many to follow), which names no file to write.
std::string LinkTarget(const std::string& path) {
  std::string target = path;
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string next(PATH_MAX, '\0');
    const ssize_t n = ::readlink(target.c_str(), next.data(), next.size());
    if (n <= 0 || n >= static_cast<ssize_t>(next.size())) return path;
    next.resize(static_cast<std::size_t>(n));
    target = next.front() == '/' ? next : ExtractFilePath(target) + next;
  }
  return {};
}

// The folder whose links are refused that holds absolute, the longest one; empty for none.
std::string RefusingFolderOf(const std::string& absolute) {
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  std::string found;
  for (const std::string& folder : files.linksRefused)
    if (absolute.starts_with(folder) && folder.size() > found.size()) found = folder;
  return found;
}

// Whether path lies in a folder whose links are refused and is a symbolic link, or is reached
// through one there: a sub-folder of the program's (its thumbnails, its layers) planted as a
// link would lead the write out of the folder as well.
bool RefusedLink(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  const std::string folder = RefusingFolderOf(absolute);
  if (folder.empty()) return false;
  for (std::size_t end = absolute.find('/', folder.size());; end = absolute.find('/', end + 1)) {
    struct stat st {};
    // A part that is not there has nothing below it to follow.
    if (::lstat(absolute.substr(0, end).c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    if (end == std::string::npos) return false;
  }
}

}  // namespace

void RefuseLinksIn(const std::string& folder) {
  const std::string absolute = WithTrailingSlash(AbsolutePath(folder));
  if (absolute.empty()) return;
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  files.linksRefused.insert(absolute);
}

TAtomicFileWriter::TAtomicFileWriter(std::string path, mode_t newMode) : path_(LinkTarget(path)) {
  mode_t mode = newMode;
  struct stat st {};
  if (path_.empty() || RefusedLink(path)) {
    error_ = ELOOP;
    return;
  }
  if (::stat(path_.c_str(), &st) == 0) {
    // A file the user may not write (read-only, another user's) is refused as the system
    // would refuse writing it in place, although the folder would let a new one take its name.
    if (S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
      error_ = errno;
      return;
    }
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
  {
    TTemporaryFiles& files = Temporaries();
    const std::lock_guard<std::mutex> hold(files.lock);
    if (files.journal.empty())
      CreateTemporary();
    else
      CreateRecordedTemporary(files.journal);
    if (fd_ >= 0) {
      files.live.insert(temporary_);
      // Another process that removes leftovers leaves a locked file alone.
      ::flock(fd_, LOCK_EX | LOCK_NB);
    }
  }
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  Step(TAtomicWriteStep::Created);
  if (::fchmod(fd_, mode) != 0) Drop();
}

void TAtomicFileWriter::CreateTemporary() {
  temporary_ = path_ + std::string(kTemporaryPattern);
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
}

void TAtomicFileWriter::CreateRecordedTemporary(const std::string& journal) {
  const std::string absolute = AbsolutePath(path_);
  if (absolute.empty()) return;
  // The record takes a name of its own and lends its six letters to the temporary file; a
  // name taken in the target's folder costs a new record.
  for (int attempt = 0; attempt < 100; ++attempt) {
    record_ = journal + "XXXXXX";
    recordFd_ = ::mkostemp(record_.data(), O_CLOEXEC);
    if (recordFd_ < 0 && errno == ENOENT && ForceDirectories(journal)) {
      record_ = journal + "XXXXXX";
      recordFd_ = ::mkostemp(record_.data(), O_CLOEXEC);
    }
    if (recordFd_ < 0) {
      // The journal is a help for the next start, never a reason to refuse a save.
      CreateTemporary();
      return;
    }
    ::flock(recordFd_, LOCK_EX | LOCK_NB);
    const std::string letters = record_.substr(record_.size() - kRandomLetters);
    temporary_ = path_ + std::string(kTemporaryMark) + letters;
    if (!WriteAll(recordFd_, absolute + std::string(kTemporaryMark) + letters)) {
      DropRecord();
      return;
    }
    Step(TAtomicWriteStep::Recorded);
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    DropRecord();
    if (errno != EEXIST) return;
  }
}

TAtomicFileWriter::~TAtomicFileWriter() { Drop(); }

void TAtomicFileWriter::DropRecord() {
  if (recordFd_ < 0) return;
  const int error = errno;
  ::unlink(record_.c_str());
  ::close(recordFd_);
  recordFd_ = -1;
  errno = error;
}

void TAtomicFileWriter::Forget() {
  {
    TTemporaryFiles& files = Temporaries();
    const std::lock_guard<std::mutex> hold(files.lock);
    files.live.erase(temporary_);
  }
  DropRecord();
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
  flushed_ = false;
  if (WriteAll(fd_, data)) {
    Step(TAtomicWriteStep::Written);
    return true;
  }
  Drop();
  return false;
}

std::int64_t TAtomicFileWriter::Position() const {
  if (Failed()) return -1;
  return ::lseek(fd_, 0, SEEK_CUR);
}

bool TAtomicFileWriter::Seek(std::int64_t offset) {
  if (Failed()) return false;
  if (::lseek(fd_, offset, SEEK_SET) == offset) return true;
  Drop();
  return false;
}

bool TAtomicFileWriter::Flush() {
  if (Failed()) return false;
  if (device_ || flushed_) return true;
  if (::fsync(fd_) != 0) {
    Drop();
    return false;
  }
  flushed_ = true;
  Step(TAtomicWriteStep::Flushed);
  return true;
}

bool TAtomicFileWriter::Commit() {
  if (Failed()) return false;
  if (device_) {
    const int fd = std::exchange(fd_, -1);
    error_ = EBADF;  // written: nothing more goes to the device
    return ::close(fd) == 0;
  }
  if (!Flush()) return false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    ::unlink(temporary_.c_str());
    Forget();
    errno = error_;
    return false;
  }
  Step(TAtomicWriteStep::Renamed);
  platform::SyncFolderOf(path_);
  Forget();
  Step(TAtomicWriteStep::Finished);
  error_ = EBADF;  // committed: nothing more is written
  return true;
}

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

bool CopyFileAtomically(const std::string& source, const std::string& target, mode_t newMode) {
  if (SameFile(source, target)) return true;
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  TAtomicFileWriter writer(target, newMode);
  const bool read = ReadFileInPieces(source, [&](std::string_view piece) {
    ThrowIfStopped();
    writer.Write(piece);
  });
  // A writer that failed, from the start or at a piece, fails its commit with its own reason.
  return read && writer.Commit();
}

void SetAtomicWriteStepHook(std::function<void(TAtomicWriteStep)> hook) { StepHook() = std::move(hook); }

bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode) {
  TAtomicFileWriter writer(path, newMode);
  return writer.Write(contents) && writer.Commit();
}

namespace {

// The name of a file after mark and six letters or digits.
bool EndsInTemporaryMark(std::string_view fileName, std::string_view mark) {
  if (fileName.size() <= mark.size() + kRandomLetters) return false;
  const std::string_view tail = fileName.substr(fileName.size() - mark.size() - kRandomLetters);
  return tail.substr(0, mark.size()) == mark && std::all_of(tail.end() - kRandomLetters, tail.end(), IsRandomLetter);
}

bool IsEarlierLeftover(std::string_view fileName) { return EndsInTemporaryMark(fileName, kEarlierTemporaryMark); }

}  // namespace

bool IsAtomicWriteLeftover(std::string_view fileName) { return EndsInTemporaryMark(fileName, kTemporaryMark); }

namespace {

// Removes one leftover unless this process or another one still writes it; false when it
// stays. The caller holds the lock of the process's temporary files.
bool RemoveLeftoverHeld(const TTemporaryFiles& files, const std::string& path) {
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

void RemoveLeftover(const std::string& path) {
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  RemoveLeftoverHeld(files, path);
}

// Removes the leftovers of one folder, and of its sub-folders when recursive except those in
// skip; names are matched before anything else is looked at.
void RemoveLeftoversIn(const std::string& folder, bool recursive, const std::set<std::string, std::less<>>& skip) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> below;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (IsAtomicWriteLeftover(name)) {
      if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) RemoveLeftover(folder + std::string(name));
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
    if (!skip.count(sub)) RemoveLeftoversIn(sub, true, skip);
}

// One record of the journal: the temporary file it names goes, then the record. A locked
// record belongs to a write in progress and stays, as does the record of a file that could
// not go; a record that names no temporary file goes without touching what it names.
void RemoveRecordedLeftover(const std::string& record) {
  TTemporaryFiles& files = Temporaries();
  // Held throughout, so that no record of this process is read between its making and its lock.
  const std::lock_guard<std::mutex> hold(files.lock);
  const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  std::string path(PATH_MAX, '\0');
  ssize_t n = -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    n = ::pread(fd, path.data(), path.size(), 0);
  if (n >= 0) {
    path.resize(static_cast<std::size_t>(n));
    const std::string name = ExtractFileName(path);
    // A record names a temporary file of this process's kind, or of an earlier version's.
    const bool temporary = path.starts_with('/') && (IsAtomicWriteLeftover(name) || IsEarlierLeftover(name));
    if (!temporary || RemoveLeftoverHeld(files, path)) ::unlink(record.c_str());
  }
  ::close(fd);
}

// The temporary files of earlier versions whose target matches mask, a folder and a file name
// pattern.
void RemoveEarlierLeftovers(const std::string& mask) {
  const std::string folder = ExtractFilePath(mask), pattern = ExtractFileName(mask);
  std::vector<std::string> leftovers;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (IsEarlierLeftover(name) &&
          MatchesMask(name.substr(0, name.size() - kEarlierTemporaryMark.size() - kRandomLetters), pattern))
        leftovers.push_back(folder + std::string(name));
    }
    ::closedir(dir);
  }
  for (const std::string& path : leftovers) RemoveLeftover(path);
}

void RemoveRecordedLeftovers(const std::string& journal) {
  std::vector<std::string> records;
  if (DIR* dir = ::opendir(journal.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (IsRecordName(entry->d_name)) records.push_back(journal + entry->d_name);
    ::closedir(dir);
  }
  for (const std::string& record : records) RemoveRecordedLeftover(record);
}

}  // namespace

void RemoveAtomicWriteLeftovers(const std::string& folder, bool recursive) {
  RemoveLeftoversIn(WithTrailingSlash(folder), recursive, {});
}

bool SetTemporaryFileJournal(const std::string& journal) {
  const std::string folder = WithTrailingSlash(journal);
  const bool made = folder.empty() || ForceDirectories(folder);
  const int error = errno;
  TTemporaryFiles& files = Temporaries();
  const std::lock_guard<std::mutex> hold(files.lock);
  files.journal = folder;
  errno = error;
  return made;
}

void RemoveTemporaryLeftovers(const std::string& tree, const std::vector<std::string>& folders,
                              const std::vector<std::string>& earlierTargets) {
  std::set<std::string, std::less<>> flat;
  for (const std::string& folder : folders) flat.insert(WithTrailingSlash(folder));
  const std::string root = WithTrailingSlash(tree);
  if (!root.empty()) {
    flat.erase(root);
    RemoveLeftoversIn(root, true, flat);
  }
  for (const std::string& folder : flat) RemoveLeftoversIn(folder, false, {});
  for (const std::string& mask : earlierTargets) RemoveEarlierLeftovers(mask);
  TTemporaryFiles& files = Temporaries();
  std::string journal;
  {
    const std::lock_guard<std::mutex> hold(files.lock);
    journal = files.journal;
  }
  if (!journal.empty()) RemoveRecordedLeftovers(journal);
}

namespace {

// A file open for reading, closed when it goes out of scope, errno kept.
class TReadFile {
 public:
  explicit TReadFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TReadFile() {
    if (fd_ < 0) return;
    const int err = errno;
    ::close(fd_);
    errno = err;
  }
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Reads the open file to its end: each read goes to where(bytes so far) with room for at most
// room bytes, and read(count) takes what came. False, with errno kept, on a failed read.
bool ReadToEnd(int fd, const std::function<char*(std::size_t& room)>& where,
               const std::function<void(std::size_t)>& read) {
  for (;;) {
    std::size_t room = 0;
    char* into = where(room);
    const ssize_t n = ::read(fd, into, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    read(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
  const TReadFile file(path);
  if (file.Fd() < 0) return false;
  std::vector<char> buffer(65536);
  return ReadToEnd(
      file.Fd(),
      [&buffer](std::size_t& room) {
        room = buffer.size();
        return buffer.data();
      },
      [&](std::size_t n) { piece(std::string_view(buffer.data(), n)); });
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  const TReadFile file(path);
  if (file.Fd() < 0) return false;
  const int fd = file.Fd();
  // Read straight into a buffer of the file's size, grown only when the file grows meanwhile
  // (or has no size of its own, as a pipe).
  struct stat st {};
  std::string out(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536,
                  '\0');
  std::size_t used = 0;
  const bool read = ReadToEnd(
      fd,
      [&](std::size_t& room) {
        // Stopped work stops between pieces of a large file.
        ThrowIfStopped();
        if (used == out.size()) out.resize(out.size() * 2);
        room = std::min<std::size_t>(out.size() - used, std::size_t{4} << 20);
        return out.data() + used;
      },
      [&used](std::size_t n) { used += n; });
  if (!read) return false;
  out.resize(used);
  contents = std::move(out);
  return true;
}

}  // namespace ravelo
