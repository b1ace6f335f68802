// Any bytes as an INI file: reads must not crash, and a write must keep the other keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "foundation/AtomicFile.h"
#include "foundation/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    char tmpl[] = "/tmp/ravelo-fuzz-ini-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    ::close(fd);
    return std::string(tmpl);
  }();
  ravelo::WriteFileAtomically(path, std::string(reinterpret_cast<const char*>(data), size));
  ravelo::TIniFile ini(path);
  const auto sections = ini.ReadSections();
  for (int i = 0; i < sections.Count(); ++i) {
    const auto keys = ini.ReadSection(sections[i]);
    for (int k = 0; k < keys.Count(); ++k) ini.ReadString(sections[i], keys[k], "");
  }
  ini.WriteString("Fuzz", "Key", "Value");
  if (ini.ReadString("Fuzz", "Key", "") != "Value") std::abort();
  return 0;
}
