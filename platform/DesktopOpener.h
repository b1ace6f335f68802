#pragma once

#include <string>

namespace ravelo::platform {

// Opens a file, folder or address with the desktop's preferred application. A text that
// names an existing file or folder is opened as such; anything else as an address. Returns
// false when the desktop could not open it.
bool OpenWithDesktop(const std::string& fileOrAddress);

}  // namespace ravelo::platform
