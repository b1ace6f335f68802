#pragma once

#include <string>
#include <string_view>

#include "foundation/StringList.h"

namespace ravelo {

// The component file of a palette item ("<item>.cmp"), read once: the keys of its INI
// section "ObjectProperties". A missing, oversized or unreadable file reads as a file of
// defaults.
class TComponentFile {
 public:
  static constexpr std::string_view kSection = "ObjectProperties";
  static constexpr long kMaxBytes = 1 << 20;

  explicit TComponentFile(std::string path);
  const std::string& Path() const { return path_; }
  // The value of key (names compared without case, the first wins), or def without one.
  std::string Read(std::string_view key, std::string_view def) const;
  // Strict integer conversion of Read(key, def).
  int ReadInteger(std::string_view key, std::string_view def) const;

 private:
  std::string path_;
  TStringList values_;
};

}  // namespace ravelo
