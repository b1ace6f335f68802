#pragma once

#include <string>

namespace ravelo::platform {

// The operating system's text for an error number (errno).
std::string SystemErrorText(int code);

}  // namespace ravelo::platform
