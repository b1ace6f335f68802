#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Exception.h"

namespace ravelo {

// The error of TSecHash: the file to hash could not be opened or read.
class ESecHashException : public Exception {
 public:
  ESecHashException() : Exception("File not found !") {}
};

// What HashFile shows while it runs on the GUI thread: busy true at the start, false at the
// end. The Qt application object installs the busy cursor; without it nothing is shown.
using HashBusyCursor = void (*)(bool busy);
void SetHashBusyCursor(HashBusyCursor show);

// SHA-1 (FIPS 180-1) over a whole file or a byte string.
class TSecHash {
 public:
  using Digest = std::array<std::uint32_t, 5>;  // H0 to H4

  // Throws ESecHashException when the file cannot be opened or read. Reads the file in pieces;
  // shows the busy cursor while it runs on the GUI thread.
  Digest HashFile(const std::string& path);
  Digest HashBytes(std::string_view bytes);

 private:
  void Reset();
  void Update(const unsigned char* data, std::size_t size);
  Digest Finish();
  void Compress(const unsigned char* block);

  Digest h_{};
  unsigned char block_[64]{};
  std::size_t blockUsed_ = 0;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace ravelo
