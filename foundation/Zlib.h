#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ravelo {

// Inputs up to this size are compressed as one stream; larger ones in blocks of this size (the
// last ones smaller) on the shared thread pool.
inline constexpr std::size_t kDeflateBlockSize = 256 * 1024;

// What the input holds: Filtered is for PNG rows run through a prediction filter, mostly small
// values, where zlib does better with more Huffman coding and fewer short matches (its
// Z_FILTERED strategy, as libpng uses for filtered rows).
enum class TDeflateInput { General, Filtered };

// Compresses a whole buffer into one zlib stream at level 0 to 9 (clamped). A large buffer is
// cut into blocks compressed side by side, each primed with the 32 KiB before it and ended by
// a sync flush, so the stream stays one ordinary zlib stream at the cost of a few bytes a
// block. False on a zlib error; out then holds nothing useful. Stopped work (see StopRequest.h)
// stops between blocks.
bool DeflateBuffer(const void* data, std::size_t size, int level, std::string& out,
                   TDeflateInput input = TDeflateInput::General);

// Writes the bytes first .. last of an input into `into`. Called on several threads at once.
using TInputMaker = std::function<void(std::size_t first, std::size_t last, std::uint8_t* into)>;
// The same for an input of `size` bytes that make writes part by part, each block's part (and
// the window before it) just before it is compressed, on the thread that compresses it.
bool DeflateMadeInput(std::size_t size, int level, const TInputMaker& make, std::string& out,
                      TDeflateInput input = TDeflateInput::General);

}  // namespace ravelo
