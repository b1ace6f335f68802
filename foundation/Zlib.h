#pragma once

#include <cstddef>
#include <string>

namespace ravelo {

// Compresses a whole buffer into one zlib stream at level 0 to 9 (clamped). False on a zlib
// error; out then holds nothing useful.
bool DeflateBuffer(const void* data, std::size_t size, int level, std::string& out);

}  // namespace ravelo
