#pragma once

#include <cstddef>
#include <string>

namespace ravelo {

// Inputs up to this size are compressed as one stream; larger ones in blocks of this size (the
// last ones smaller) on the shared thread pool.
inline constexpr std::size_t kDeflateBlockSize = 256 * 1024;

// Compresses a whole buffer into one zlib stream at level 0 to 9 (clamped). A large buffer is
// cut into blocks compressed side by side, each primed with the 32 KiB before it and ended by
// a sync flush, so the stream stays one ordinary zlib stream at the cost of a few bytes a
// block. False on a zlib error; out then holds nothing useful.
bool DeflateBuffer(const void* data, std::size_t size, int level, std::string& out);

}  // namespace ravelo
