/*
 * Keeps a sorted list of distinct addresses in step with a text file that several windows may
 * write. Add and Clear take the lock before they touch the list and keep it until after Save, so
 * that one window's read and rewrite do not interleave with another's. Load reads without the
 * lock.
 */
#include "webcapture/Urlhistory.h"

#include <algorithm>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {
namespace {

// Holds an exclusive lock of the history beside its file while it lives, so that two windows
// adding at once do not write over each other.
class THistoryLock {
 public:
  explicit THistoryLock(const std::string& fileName)
      : fd_(::open((fileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~THistoryLock() {
    // Closing the descriptor releases the lock, so a copy of this object would end it early;
    // copying is deleted below.
    if (fd_ >= 0) ::close(fd_);
  }
  THistoryLock(const THistoryLock&) = delete;
  THistoryLock& operator=(const THistoryLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::vector<std::string> TUrlHistory::Read(const std::string& fileName) {
  std::vector<std::string> items;
  std::string contents;
  if (!ReadWholeFile(fileName, contents)) return items;
  const std::string_view text(contents);
  items.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // The length is measured before trimming, so surrounding blanks count towards it.
    if (end - at <= TUrlHistory::kMaxUrlLength)
      if (std::string url = Trim(text.substr(at, end - at)); !url.empty()) items.push_back(std::move(url));
    at = end + 1;
  }
  // The file is kept sorted: sorting it again costs little.
  if (!std::is_sorted(items.begin(), items.end())) std::sort(items.begin(), items.end());
  // Only equal neighbours are removed here, hence the sort before it; the binary search in Add
  // needs the order too.
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

void TUrlHistory::Load() { items_ = Read(fileName_); }

// The result compares the file's list with the one this window held: it is true also when the
// address was already in the file but another window had changed the list since.
bool TUrlHistory::Add(const std::string& url) {
  const std::string address = Trim(url);
  if (address.empty() || address.size() > kMaxUrlLength) return false;
  const THistoryLock lock(fileName_);
  std::vector<std::string> items = Read(fileName_);
  const auto at = std::lower_bound(items.begin(), items.end(), address);
  const bool added = at == items.end() || *at != address;
  if (added) items.insert(at, address);
  const bool changed = items != items_;
  items_ = std::move(items);
  if (added) Save();
  return changed;
}

void TUrlHistory::Clear() {
  const THistoryLock lock(fileName_);
  items_.clear();
  Save();
}

void TUrlHistory::Save() const {
  std::string contents;
  for (const std::string& url : items_) contents.append(url).append("\n");
  WriteFileAtomically(fileName_, contents, 0600);
}

}  // namespace ravelo
