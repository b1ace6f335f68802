#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ravelo {

// The addresses typed in the address box: sorted, each once, at most kMaxUrlHistory of them,
// mirrored in a text file of one address a line that is rewritten whole after every change.
class TUrlHistory {
 public:
  static constexpr std::size_t kMaxUrlHistory = 500;

  explicit TUrlHistory(std::string fileName) : fileName_(std::move(fileName)) {}

  // A missing or unreadable file is an empty history; blank lines and repeats are dropped.
  void Load();
  // Adds the address and saves; false when it was there already, is blank, or the history is
  // full (a full history remembers nothing new until it is cleared).
  bool Add(const std::string& url);
  // Empties the history and saves.
  void Clear();
  const std::vector<std::string>& Items() const { return items_; }
  const std::string& FileName() const { return fileName_; }

 private:
  void Save() const;

  std::string fileName_;
  std::vector<std::string> items_;
};

}  // namespace ravelo
