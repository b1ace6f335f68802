#include "foundation/Zlib.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <zlib.h>

#include "foundation/StopRequest.h"
#include "foundation/ThreadPool.h"

namespace ravelo {

namespace {

constexpr std::size_t kWindowSize = std::size_t{1} << MAX_WBITS;

int Strategy(TDeflateInput input) { return input == TDeflateInput::Filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY; }

bool DeflateSingle(const Bytef* data, std::size_t size, int level, int strategy, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, strategy) != Z_OK) return false;
  out.resize(deflateBound(&z, static_cast<uLong>(size)));
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(ok ? z.total_out : 0);
  deflateEnd(&z);
  return ok;
}

// The two header bytes zlib writes for a 32 KiB window at this level.
void PutZlibHeader(int level, std::string& out) {
  const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = ((Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8) | (levelFlags << 6);
  header += 31 - header % 31;
  out.push_back(static_cast<char>(header >> 8));
  out.push_back(static_cast<char>(header & 0xFF));
}

// A raw deflate state kept by each thread and reset for every block, instead of a fresh one
// that maps and clears a few hundred KiB of memory for every block.
class TBlockDeflater {
 public:
  TBlockDeflater() = default;
  ~TBlockDeflater() {
    if (ready_) deflateEnd(&z_);
  }
  TBlockDeflater(const TBlockDeflater&) = delete;
  TBlockDeflater& operator=(const TBlockDeflater&) = delete;

  // The state, reset to level and strategy; null on a zlib error.
  z_stream* Fresh(int level, int strategy) {
    if (!ready_) {
      if (deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) return nullptr;
      ready_ = true;
    } else {
      if (deflateReset(&z_) != Z_OK) return nullptr;
      if ((level != level_ || strategy != strategy_) && deflateParams(&z_, level, strategy) != Z_OK) return nullptr;
    }
    level_ = level;
    strategy_ = strategy;
    return &z_;
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  int level_ = 0;
  int strategy_ = Z_DEFAULT_STRATEGY;
};

// One block as raw deflate data that ends on a byte boundary (a sync flush), or with the
// final block when last. The window before it primes the matches, as if the stream had run on.
struct TBlock {
  std::string bytes;
  uLong adler = 0;
  bool ok = false;
};

// The output room of this thread's blocks, kept from block to block: a fresh buffer for each
// would be cleared and faulted in again every time. Only the deflated bytes are copied out.
Bytef* BlockRoom(std::size_t size) {
  thread_local std::unique_ptr<Bytef[]> room;
  thread_local std::size_t roomSize = 0;
  if (roomSize < size) {
    room = std::make_unique_for_overwrite<Bytef[]>(size);
    roomSize = size;
  }
  return room.get();
}

TBlock DeflateBlock(const Bytef* window, std::size_t windowSize, const Bytef* data, std::size_t size, int level,
                    int strategy, bool last) {
  thread_local TBlockDeflater deflater;
  TBlock block;
  block.adler = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(size));
  z_stream* z = deflater.Fresh(level, strategy);
  if (!z) return block;
  if (windowSize > 0 && deflateSetDictionary(z, window, static_cast<uInt>(windowSize)) != Z_OK) return block;
  // The bound covers the data; a sync flush adds an empty stored block of 5 bytes at most.
  const std::size_t room = deflateBound(z, static_cast<uLong>(size)) + 16;
  Bytef* output = BlockRoom(room);
  z->next_in = const_cast<Bytef*>(data);
  z->avail_in = static_cast<uInt>(size);
  z->next_out = output;
  z->avail_out = static_cast<uInt>(room);
  const int result = deflate(z, last ? Z_FINISH : Z_SYNC_FLUSH);
  block.ok = last ? result == Z_STREAM_END : result == Z_OK && z->avail_in == 0 && z->avail_out > 0;
  block.bytes.assign(reinterpret_cast<const char*>(output), room - z->avail_out);
  return block;
}

// Where the blocks of a large input start, then its end: whole blocks while much is left,
// then smaller ones down to a quarter block, so that the threads end close together even when
// the last part of the input compresses much more slowly than the rest (a gradient at the
// bottom of a screenshot). The cuts depend on the size alone, so an input always gives the
// same stream.
std::vector<std::size_t> BlockBounds(std::size_t size) {
  std::vector<std::size_t> bounds{0};
  for (std::size_t at = 0; at < size;) {
    const std::size_t step = std::clamp((size - at) / 16, kDeflateBlockSize / 4, kDeflateBlockSize);
    at += std::min(step, size - at);
    bounds.push_back(at);
  }
  return bounds;
}

// The blocks of an input of `size` bytes side by side; bytesAt(first, last) gives the bytes
// first .. last of it, valid until its next call on the same thread.
bool DeflateBlocks(std::size_t size, int level, int strategy,
                   const std::function<const Bytef*(std::size_t first, std::size_t last)>& bytesAt, std::string& out) {
  const std::vector<std::size_t> bounds = BlockBounds(size);
  const std::size_t count = bounds.size() - 1;
  std::vector<TBlock> blocks(count);
  TThreadPool::Shared().ParallelFor(count, [&](std::size_t i) {
    ThrowIfStopped();
    const std::size_t start = bounds[i];
    const std::size_t window = std::min(start, kWindowSize);
    const Bytef* bytes = bytesAt(start - window, bounds[i + 1]);
    blocks[i] = DeflateBlock(bytes, window, bytes + window, bounds[i + 1] - start, level, strategy, i + 1 == count);
  });

  out.clear();
  std::size_t total = 6;
  for (const TBlock& block : blocks) {
    if (!block.ok) return false;
    total += block.bytes.size();
  }
  out.reserve(total);
  PutZlibHeader(level, out);
  uLong adler = adler32(0, nullptr, 0);
  for (std::size_t i = 0; i < count; ++i) {
    out += blocks[i].bytes;
    adler = adler32_combine(adler, blocks[i].adler, static_cast<z_off_t>(bounds[i + 1] - bounds[i]));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((adler >> shift) & 0xFF));
  return true;
}

}  // namespace

bool DeflateBuffer(const void* data, std::size_t size, int level, std::string& out, TDeflateInput input) {
  level = std::clamp(level, 0, 9);
  const auto* bytes = static_cast<const Bytef*>(data);
  if (size <= kDeflateBlockSize) return DeflateSingle(bytes, size, level, Strategy(input), out);
  return DeflateBlocks(size, level, Strategy(input), [bytes](std::size_t first, std::size_t) { return bytes + first; }, out);
}

bool DeflateMadeInput(std::size_t size, int level, const TInputMaker& make, std::string& out,
                      TDeflateInput input) {
  level = std::clamp(level, 0, 9);
  if (size <= kDeflateBlockSize) {
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    make(0, size, bytes.get());
    return DeflateSingle(bytes.get(), size, level, Strategy(input), out);
  }
  return DeflateBlocks(
      size, level, Strategy(input),
      [&make](std::size_t first, std::size_t last) {
        thread_local std::vector<std::uint8_t> made;
        if (made.size() < last - first) made.resize(last - first);
        make(first, last, made.data());
        return static_cast<const Bytef*>(made.data());
      },
      out);
}

}  // namespace ravelo
