#pragma once

#include <string>

#include "foundation/Exception.h"

namespace ravelo {

// The codec's errors. Every one derives from EPngError, so that a caller can catch the whole
// family; each carries the text the user is shown.
class EPngError : public Exception {
 public:
  using Exception::Exception;
};

#define RAVELO_PNG_ERROR(Name)    \
  class Name : public EPngError { \
   public:                        \
    Name();                       \
  };
RAVELO_PNG_ERROR(EPngInvalidCRC)
RAVELO_PNG_ERROR(EPngInvalidIHDR)
RAVELO_PNG_ERROR(EPNGMissingMultipleIDAT)
RAVELO_PNG_ERROR(EPNGInvalidPalette)
RAVELO_PNG_ERROR(EPNGInvalidFileHeader)
RAVELO_PNG_ERROR(EPNGIHDRNotFirst)
RAVELO_PNG_ERROR(EPNGSizeExceeds)
RAVELO_PNG_ERROR(EPNGUnknownCriticalChunk)
RAVELO_PNG_ERROR(EPNGUnknownCompression)
RAVELO_PNG_ERROR(EPNGUnknownInterlace)
RAVELO_PNG_ERROR(EPngUnexpectedEnd)
RAVELO_PNG_ERROR(EPNGNoImageData)
RAVELO_PNG_ERROR(EPNGHeaderNotPresent)
RAVELO_PNG_ERROR(EPNGOutMemory)
RAVELO_PNG_ERROR(EPNGInvalidNewSize)
RAVELO_PNG_ERROR(EPNGInvalidSpec)
#undef RAVELO_PNG_ERROR

// zlib failed on the image data; the text ends with zlib's result described.
class EPNGZLIBError : public EPngError {
 public:
  explicit EPNGZLIBError(int zlibResult);
};

// The texts of EPngError itself.
inline constexpr const char* kPngIncompatibleChunks = "The chunks must be compatible to be assigned.";
inline constexpr const char* kPngNoSuchPaletteEntry = "There is no such palette entry.";
inline constexpr const char* kPngCriticalChunkExists =
    "The program tried to add an existing critical chunk to the current image which is not allowed.";
inline constexpr const char* kPngImageInvalid =
    "It's not allowed to add a new chunk because the current image is invalid.";

// zlib's result code described as the codec reports it ("data error (-3)").
std::string ZlibResultText(int code);

}  // namespace ravelo
