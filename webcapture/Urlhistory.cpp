#include "webcapture/Urlhistory.h"

#include <algorithm>
#include <sstream>

#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {

void TUrlHistory::Load() {
  items_.clear();
  std::string contents;
  if (!ReadWholeFile(fileName_, contents)) return;
  std::istringstream lines(contents);
  for (std::string line; std::getline(lines, line);)
    if (const std::string url = Trim(line); !url.empty()) items_.push_back(url);
  std::sort(items_.begin(), items_.end());
  items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
  if (items_.size() > kMaxUrlHistory) items_.resize(kMaxUrlHistory);
}

bool TUrlHistory::Add(const std::string& url) {
  const std::string address = Trim(url);
  if (address.empty() || items_.size() >= kMaxUrlHistory) return false;
  const auto at = std::lower_bound(items_.begin(), items_.end(), address);
  if (at != items_.end() && *at == address) return false;
  items_.insert(at, address);
  Save();
  return true;
}

void TUrlHistory::Clear() {
  items_.clear();
  Save();
}

void TUrlHistory::Save() const {
  std::string contents;
  for (const std::string& url : items_) contents += url + "\n";
  WriteFileAtomically(fileName_, contents, 0600);
}

}  // namespace ravelo
