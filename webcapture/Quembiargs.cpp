/*
 * Checks the command-line arguments in order, stopping at the first bad one with a translated
 * message in Error; extra arguments are ignored.
 */
#include "webcapture/Quembiargs.h"

#include <algorithm>
#include <charconv>

#include "foundation/Support/Supportlanguage.h"

namespace ravelo {

bool IsBareName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters.
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

TQuembiArgs ParseQuembiArgs(const std::vector<std::string>& args) {
  TQuembiArgs result;
  if (args.empty()) return result;
  if (!IsBareName(args[0])) {
    result.Error = TranslateFormat("Messages.LinguaNonValida", "Nome di lingua non valido: {0}", {args[0]});
    return result;
  }
  result.Language = args[0];
  if (args.size() < 2) return result;
  const std::string& text = args[1];
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // from_chars stops at the first non-digit, so "12x" fails the end check; 4294967296 parses but
  // exceeds the range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || id == 0 || id > 0xFFFFFFFFu) {
    // Receiver stays 0 here, so Standalone() is true: Error must be checked first.
    result.Error = TranslateFormat("Messages.FinestraNonValida", "Identificativo di finestra non valido: {0}", {text});
    return result;
  }
  result.Receiver = id;
  return result;
}

}  // namespace ravelo
