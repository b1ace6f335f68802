/*
 * Computes SHA-1 digests of files and byte strings. HashFile and HashBytes both call Reset, feed
 * Update and end with Finish, so one object can be used again, but not by two threads at once,
 * since the running state is in its members. Update gathers bytes into a 64-byte block and passes
 * each full one to Compress.
 */
#include "foundation/SecHash.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "foundation/AtomicFile.h"

namespace ravelo {
namespace {

HashBusyCursor gBusyCursor = nullptr;

// n must be from 1 to 31: with 0 the right shift would be by 32, which is undefined.
std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The busy cursor while a digest is taken on the GUI thread; the old cursor comes back on
// every way out.
class BusyCursor {
 public:
  // show_ is declared before active_ and so is set first, which the test relies on. Keeping a copy
  // of the function makes both calls go to the same one.
  BusyCursor()
      : show_(gBusyCursor), active_(show_ && qApp && QThread::currentThread() == qApp->thread()) {
    if (active_) show_(true);
  }
  ~BusyCursor() {
    if (active_) show_(false);
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  HashBusyCursor show_;
  bool active_;
};

}  // namespace

void SetHashBusyCursor(HashBusyCursor show) { gBusyCursor = show; }

void TSecHash::Reset() {
  h_ = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  blockUsed_ = 0;
  totalBytes_ = 0;
}

void TSecHash::Compress(const unsigned char* block) {
  std::uint32_t w[80];
  // Words are put together from bytes, high byte first, so the result does not depend on the
  // machine's byte order.
  for (int t = 0; t < 16; ++t)
    w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
           (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

void TSecHash::Update(const unsigned char* data, std::size_t size) {
  totalBytes_ += size;
  while (size > 0) {
    // With 60 bytes waiting and 10 new ones, 4 fill the block, it is compressed, and 6 start the
    // next. A full block is thus never left behind between calls.
    const std::size_t n = std::min(size, sizeof block_ - blockUsed_);
    std::memcpy(block_ + blockUsed_, data, n);
    blockUsed_ += n;
    data += n;
    size -= n;
    if (blockUsed_ == sizeof block_) {
      Compress(block_);
      blockUsed_ = 0;
    }
  }
}

TSecHash::Digest TSecHash::Finish() {
  // Taken before the padding, because Update counts the padding bytes too.
  const std::uint64_t bits = totalBytes_ * 8;
  const unsigned char pad = 0x80;
  Update(&pad, 1);
  const unsigned char zero = 0;
  while (blockUsed_ != 56) Update(&zero, 1);
  unsigned char length[8];
  // The length goes in high byte first and fills bytes 56 to 63, which makes Update compress the
  // last block. A 60-byte text needs a second block: the zeros run past the end of the first.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Update(length, 8);
  return h_;
}

TSecHash::Digest TSecHash::HashBytes(std::string_view bytes) {
  Reset();
  Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Finish();
}

TSecHash::Digest TSecHash::HashFile(const std::string& path) {
  BusyCursor busy;
  Reset();
  // A failure can leave a half-fed state; the next Reset clears it.
  if (!ReadFileInPieces(path, [this](std::string_view piece) {
        Update(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
      }))
    throw ESecHashException();
  return Finish();
}

}  // namespace ravelo
