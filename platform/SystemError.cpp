#include "platform/SystemError.h"

#include <cstring>

namespace ravelo::platform {

std::string SystemErrorText(int code) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  return ::strerror_r(code, buf, sizeof buf);
}

}  // namespace ravelo::platform
