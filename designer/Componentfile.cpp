/*
 * Loads one INI section when constructed and answers lookups from memory, with the caller's
 * default for a key that is not there.
 */
#include "designer/Componentfile.h"

#include "designer/Oggetto.h"
#include "designer/Schemapaths.h"
#include "foundation/IniFile.h"

namespace ravelo {

TComponentFile::TComponentFile(std::string path) : path_(std::move(path)) {
  std::string bytes;
  // The bytes are not used: this read only decides whether the INI reader gets to open the file.
  if (ReadBoundedFile(path_, kMaxBytes, bytes)) values_ = TIniFile(path_).ReadSectionValues(kSection);
}

std::string TComponentFile::Read(std::string_view key, std::string_view def) const {
  const int i = values_.IndexOfName(key);
  return i < 0 ? std::string(def) : values_.ValueFromIndex(i);
}

int TComponentFile::ReadInteger(std::string_view key, std::string_view def) const {
  return StrToIntStrict(Read(key, def));
}

}  // namespace ravelo
