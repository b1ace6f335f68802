#include "imaging/Pngreader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <typeinfo>

#include <zlib.h>

#include "foundation/StopRequest.h"
#include "foundation/ThreadPool.h"
#include "imaging/Pngcodec.h"
#include "imaging/Pnglayout.h"

namespace ravelo {

namespace {

void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, int bpp) {
  switch (filter) {
    case pfSub:
      for (std::size_t i = bpp; i < n; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
      break;
    case pfUp:
      for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
      break;
    case pfAverage:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= std::size_t(bpp) ? row[i - bpp] : 0;
        row[i] = std::uint8_t(row[i] + ((left + prev[i]) >> 1));
      }
      break;
    case pfPaeth:
      for (std::size_t i = 0; i < n; ++i) {
        const bool hasLeft = i >= std::size_t(bpp);
        row[i] = std::uint8_t(row[i] + Paeth(hasLeft ? row[i - bpp] : 0, prev[i], hasLeft ? prev[i - bpp] : 0));
      }
      break;
    default:
      break;
  }
}

// One file row into the storage, by colour type and depth; identity says g maps every
// sample to itself.
void StoreRow(TChunkIHDR& h, const std::array<std::uint8_t, 256>& g, bool identity, const std::uint8_t* in,
              const TRowPlace& at) {
  std::uint8_t* dib = h.PixelData.Data() + at.y * h.RowStride;
  std::uint8_t* low = h.LowBytes.Size() ? h.LowBytes.Data() + at.y * h.RowStride : nullptr;
  std::uint8_t* alpha = h.AlphaPlane.Size() ? h.AlphaPlane.Data() + at.y * h.Width : nullptr;
  const bool plain = at.x0 == 0 && at.dx == 1;
  const int depth = h.BitDepth;
  switch (h.ColorType * 100 + depth) {
    case 1: case 4: case 8: case 301: case 304: case 308:
      if (plain) {
        std::memcpy(dib, in, FileRowBytes(h, at.count));
        return;
      }
      for (std::int64_t i = 0; i < at.count; ++i) SetIndex(dib, at.x0 + i * at.dx, depth, GetIndex(in, i, depth));
      return;
    case 2: case 302: {
      const int scale = h.ColorType == 0 ? 5 : 1;
      for (std::int64_t i = 0; i < at.count; ++i) SetIndex(dib, at.x0 + i * at.dx, 4, GetIndex(in, i, 2) * scale);
      return;
    }
    case 16:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[x] = in[2 * i], low[x] = in[2 * i + 1];
      }
      return;
    case 208:
      if (plain && identity) {
        for (std::int64_t i = 0; i < at.count; ++i, in += 3, dib += 3) dib[0] = in[2], dib[1] = in[1], dib[2] = in[0];
        return;
      }
      for (std::int64_t i = 0; i < at.count; ++i, in += 3) {
        std::uint8_t* p = dib + (at.x0 + i * at.dx) * 3;
        p[0] = g[in[2]], p[1] = g[in[1]], p[2] = g[in[0]];
      }
      return;
    case 216:
      for (std::int64_t i = 0; i < at.count; ++i, in += 6) {
        const std::int64_t x = (at.x0 + i * at.dx) * 3;
        dib[x] = g[in[4]], dib[x + 1] = g[in[2]], dib[x + 2] = g[in[0]];
        low[x] = g[in[5]], low[x + 1] = g[in[3]], low[x + 2] = g[in[1]];
      }
      return;
    case 408:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[x] = in[2 * i], alpha[x] = in[2 * i + 1];
      }
      return;
    case 416:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[x] = in[4 * i], low[x] = in[4 * i + 1], alpha[x] = in[4 * i + 2];
      }
      return;
    case 608:
      for (std::int64_t i = 0; i < at.count; ++i, in += 4) {
        const std::int64_t x = at.x0 + i * at.dx;
        std::uint8_t* p = dib + x * 3;
        p[0] = g[in[2]], p[1] = g[in[1]], p[2] = g[in[0]], alpha[x] = in[3];
      }
      return;
    case 616:
      for (std::int64_t i = 0; i < at.count; ++i, in += 8) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[3 * x] = g[in[4]], dib[3 * x + 1] = g[in[2]], dib[3 * x + 2] = g[in[0]], alpha[x] = in[6];
        low[3 * x] = g[in[5]], low[3 * x + 1] = g[in[3]], low[3 * x + 2] = g[in[1]];
      }
      return;
  }
}

// Reads the bytes of a PNG file, chunk by chunk.
class TPngReader {
 public:
  explicit TPngReader(std::string_view bytes)
      : b_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

  std::size_t Left() const { return size_ - pos_; }
  const std::uint8_t* Here() const { return b_ + pos_; }
  void Skip(std::size_t n) { pos_ += n; }

  // The next chunk's length and name; EPngUnexpectedEnd when the file ends first.
  void ReadChunkHead(std::uint32_t& length, std::string& name) {
    if (Left() < 8) throw EPngUnexpectedEnd();
    length = BE32(Here());
    name.assign(reinterpret_cast<const char*>(Here() + 4), 4);
    pos_ += 8;
  }
  // Checks that the chunk's data and CRC are present and the CRC matches; leaves the
  // position at the data.
  void CheckChunk(std::uint32_t length) const {
    if (std::size_t{length} + 4 > Left()) throw EPngInvalidCRC();
    if (ChunkCrc(Here() - 4, Here(), length) != BE32(Here() + length)) throw EPngInvalidCRC();
  }

 private:
  const std::uint8_t* b_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Inflates the image data from the IDAT chunk at the reader (its data) and those that
// follow it directly, into the header's storage. Leaves the reader after the CRC of the
// chunk in which the picture was complete.
void DecodeImageData(TPngPicture& picture, TPngReader& reader, std::uint32_t length) {
  TChunkIHDR& h = picture.Header();
  if (h.ColorType == 0 || h.ColorType == 4) h.ColorTable = GreyPalette(1 << h.DibBits, picture.GammaLut);
  const int offset = FilterOffset(h);
  const std::size_t maxRow = FileRowBytes(h, h.Width) + 1;
  const std::vector<std::uint8_t> previous(maxRow);
  bool identity = true;
  for (int i = 0; i < 256; ++i) identity = identity && picture.GammaLut[i] == i;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EPNGZLIBError(Z_MEM_ERROR);
  struct TEnd {
    z_stream* z;
    ~TEnd() { inflateEnd(z); }
  } end{&z};

  reader.CheckChunk(length);
  std::uint32_t left = length;  // data bytes of the current chunk not yet handed to zlib
  auto feed = [&] {
    z.next_in = const_cast<Bytef*>(reader.Here());
    z.avail_in = left;
    reader.Skip(left);
    left = 0;
  };
  feed();
  auto inflateInto = [&](std::uint8_t* out, std::size_t n) {
    z.next_out = out;
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out > 0) {
      if (z.avail_in == 0) {
        reader.Skip(4);  // the CRC of the chunk just used up, checked before it was fed
        std::string name;
        reader.ReadChunkHead(left, name);
        if (name != "IDAT") throw EPNGMissingMultipleIDAT();
        reader.CheckChunk(left);
        feed();
        continue;
      }
      const int result = inflate(&z, Z_NO_FLUSH);
      if (result == Z_STREAM_END && z.avail_out > 0) throw EPNGMissingMultipleIDAT();
      if (result == Z_NEED_DICT || (result < 0 && result != Z_BUF_ERROR) || (result == Z_BUF_ERROR && z.avail_in > 0))
        throw EPNGZLIBError(result);
    }
  };

  // The file rows, one after the other, inflated on one thread while another undoes their
  // filters and stores them, a few rows behind; `inflated` counts the bytes ready.
  const bool interlaced = picture.Interlacing == 1;
  std::size_t total = 0;
  ForEachRow(h, interlaced, [&](const TRowPlace& at, bool) { total += FileRowBytes(h, at.count) + 1; });
  constexpr std::size_t kKeptBytes = 32 << 20;
  thread_local std::vector<std::uint8_t> kept;
  // A large picture's rows are not cleared first: that alone would take long, and no stop is
  // heard before the inflating begins.
  std::unique_ptr<std::uint8_t[]> own;
  if (total <= kKeptBytes && kept.size() < total) kept.resize(total);
  if (total > kKeptBytes) own = std::make_unique_for_overwrite<std::uint8_t[]>(total);
  std::uint8_t* const rows = own ? own.get() : kept.data();
  std::atomic<std::size_t> inflated{0};
  std::atomic<bool> failed{false};
  constexpr std::size_t kPiece = 64 * 1024;

  TThreadPool::Shared().ParallelFor(2, [&](std::size_t part) {
    if (part == 0) {
      try {
        for (std::size_t done = 0; done < total;) {
          ThrowIfStopped();
          const std::size_t n = std::min(kPiece, total - done);
          inflateInto(rows + done, n);
          done += n;
          inflated.store(done, std::memory_order_release);
          inflated.notify_one();
        }
      } catch (...) {
        failed.store(true);
        inflated.store(total, std::memory_order_release);
        inflated.notify_one();
        throw;
      }
      return;
    }
    std::size_t at = 0, ready = 0;
    const std::uint8_t* before = previous.data();
    ForEachRow(h, interlaced, [&](const TRowPlace& place, bool fresh) {
      // A picture that inflates fast (large plain areas) leaves this side far behind the other.
      ThrowIfStopped();
      const std::size_t n = FileRowBytes(h, place.count);
      while (ready < at + n + 1) {
        inflated.wait(ready, std::memory_order_acquire);
        ready = inflated.load(std::memory_order_acquire);
      }
      if (failed.load()) return;
      std::uint8_t* row = rows + at;
      if (fresh) before = previous.data();  // zeros: the row above the first of a pass
      Unfilter(row[0], row + 1, before + 1, n, offset);
      StoreRow(h, picture.GammaLut, identity, row + 1, place);
      before = row;
      at += n + 1;
    });
  });
  // What zlib left of the chunk's data goes unread (its CRC was checked): the reader is
  // already past the data, at the CRC.
  reader.Skip(4);
}

}  // namespace

void ReadPng(std::string_view bytes, TPngPicture& picture) {
  TPngReader reader(bytes);
  if (reader.Left() < 8 || std::memcmp(reader.Here(), kSignature, 8) != 0) throw EPNGInvalidFileHeader();
  reader.Skip(8);
  bool haveImageData = false;
  for (;;) {
    std::uint32_t length;
    std::string name;
    reader.ReadChunkHead(length, name);
    const bool first = picture.Chunks().Count() == 0;
    if (first && name != "IHDR") throw EPNGIHDRNotFirst();
    // A second header would rebuild the storage the image data is decoded into.
    if (!first && name == "IHDR") throw EPngInvalidIHDR();
    if (name == "cHRM" || (name == "IDAT" && haveImageData)) {
      if (std::size_t{length} + 4 > reader.Left()) throw EPngInvalidCRC();
      reader.Skip(std::size_t{length} + 4);
      continue;
    }
    std::unique_ptr<TChunk> chunk = CreateChunk(picture, name);
    if (typeid(*chunk) == typeid(TChunk) && chunk->Critical()) throw EPNGUnknownCriticalChunk();
    if (name == "IDAT") {
      picture.Chunks().Add(std::move(chunk));
      DecodeImageData(picture, reader, length);
      haveImageData = true;
      continue;
    }
    reader.CheckChunk(length);
    chunk->Data().assign(reader.Here(), reader.Here() + length);
    reader.Skip(std::size_t{length} + 4);
    TChunk& added = *chunk;
    picture.Chunks().Add(std::move(chunk));
    added.Loaded();
    if (name == "IEND") break;
  }
  if (!haveImageData) throw EPNGNoImageData();
}

}  // namespace ravelo
