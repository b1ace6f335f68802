#include "foundation/SystemError.h"

#include <cstring>

namespace ravelo {

std::string SystemErrorText(int code) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  return ::strerror_r(code, buf, sizeof buf);
}

std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason) {
  std::string text = std::string(what) + " \"" + std::string(path) + "\".";
  if (!reason.empty()) text += " " + std::string(reason);
  return text;
}

std::string FileErrorText(std::string_view what, std::string_view path, int code) {
  return FileErrorText(what, path, code != 0 ? SystemErrorText(code) : std::string());
}

}  // namespace ravelo
