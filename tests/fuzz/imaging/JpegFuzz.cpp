// Any bytes as a JPEG file, decoded with options taken from the first byte: decoding either
// raises EJPEGException and keeps the picture, or gives a picture that encodes again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imaging/JpgImg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  ravelo::TJPEGImage jpeg;
  const std::uint8_t options = data[0];
  jpeg.SetNumOfColors(options & 1 ? ravelo::TNumOfColors::TrueColor
                                  : options & 2 ? ravelo::TNumOfColors::_16 : ravelo::TNumOfColors::_256);
  jpeg.SetGrayScale(options & 4);
  jpeg.SetFastProcessing(options & 8);
  jpeg.SetOnePass(options & 16);
  try {
    jpeg.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } catch (const ravelo::EJPEGException&) {
    if (!jpeg.Picture().isNull()) std::abort();
    return 0;
  }
  if (jpeg.Picture().isNull()) return 0;
  if (std::int64_t{jpeg.Picture().width()} * jpeg.Picture().height() <= 1 << 16) {
    std::string again;
    jpeg.SaveToStream(again);
    if (again.empty()) std::abort();
  }
  return 0;
}
