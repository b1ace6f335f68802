#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ravelo {

// The addresses typed in the address box: sorted, each once, mirrored in a text file of one
// address a line that is rewritten whole after every change. Several windows may share the
// file: an address is added to the file as it is then, so that no window drops what another
// added, nor brings back what another cleared.
class TUrlHistory {
 public:
  // The longest address kept, in bytes: a longer line of the file is damage and is dropped,
  // and a longer address typed is visited but not kept.
  static constexpr std::size_t kMaxUrlLength = 8192;

  explicit TUrlHistory(std::string fileName) : fileName_(std::move(fileName)) {}

  // A missing or unreadable file is an empty history; blank lines, repeats and lines longer
  // than kMaxUrlLength are dropped.
  void Load();
  // Adds the address to the file and takes the file's list; false when the list did not
  // change (the address was there already, is blank or too long).
  bool Add(const std::string& url);
  // Empties the history and saves.
  void Clear();
  const std::vector<std::string>& Items() const { return items_; }
  const std::string& FileName() const { return fileName_; }

 private:
  static std::vector<std::string> Read(const std::string& fileName);
  void Save() const;

  std::string fileName_;
  std::vector<std::string> items_;
};

}  // namespace ravelo
