#pragma once

#include <memory>
#include <string_view>

class QCollator;

namespace ravelo {

// Locale-aware text comparison for the table engine, chosen by a Windows locale id (language
// in bits 0..9, sub-language in bits 10..15, sort in bits 16..19). The ids 1024 (user default)
// and 2048 (system default), and every id of the neutral language, compare as the user's
// locale does; 127 is the invariant locale.
class TzorCollation {
 public:
  // Raises EMemTableError "Invalid locale. <id>" for an id of an unknown language.
  explicit TzorCollation(int localeID);
  ~TzorCollation();
  int LocaleID() const { return localeID_; }
  // -1, 0 or 1.
  int Compare(std::string_view a, std::string_view b, bool caseInsensitive) const;

 private:
  int localeID_;
  std::unique_ptr<QCollator> caseSensitive_, caseInsensitive_;
};

}  // namespace ravelo
