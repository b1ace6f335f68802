#include "foundation/Zlib.h"

#include <algorithm>
#include <zlib.h>

namespace ravelo {

bool DeflateBuffer(const void* data, std::size_t size, int level, std::string& out) {
  uLongf length = compressBound(static_cast<uLong>(size));
  out.resize(length);
  const int result = compress2(reinterpret_cast<Bytef*>(out.data()), &length, static_cast<const Bytef*>(data),
                               static_cast<uLong>(size), std::clamp(level, 0, 9));
  out.resize(result == Z_OK ? length : 0);
  return result == Z_OK;
}

}  // namespace ravelo
