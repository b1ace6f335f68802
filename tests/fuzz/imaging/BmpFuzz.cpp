// Any bytes as a BMP file: decoding either refuses them or yields a picture of the size its
// header promises, and loading a bitmap from it never touches memory outside the bitmap.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "imaging/Bmpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ravelo::TBmpImage bmp = ravelo::DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::size_t pixels = std::size_t(bmp.Width) * bmp.Height;
    if (bmp.Width <= 0 || bmp.Height <= 0 || bmp.Pixels.size() != pixels * (bmp.Indexed ? 1 : 3)) std::abort();
    std::uint32_t sum = 0;
    for (int y = 0; y < bmp.Height; y += 7)
      for (int x = 0; x < bmp.Width; x += 5) sum += bmp.ColorAt(x, y);
    if (sum == 0xFFFFFFFF) return 1;
  } catch (const ravelo::EInvalidGraphic&) {
  }
  return 0;
}
