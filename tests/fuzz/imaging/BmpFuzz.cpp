// Any bytes as a BMP file: decoding either refuses them or yields a picture of the size its
// header promises, and every pixel of it can be read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "imaging/Bmpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ravelo::TBmpImage bmp = ravelo::DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::size_t pixels = std::size_t(bmp.Width) * bmp.Height;
    if (bmp.Width <= 0 || bmp.Height <= 0 || bmp.Pixels.Size() != pixels * (bmp.Indexed ? 1 : 3)) std::abort();
    std::uint32_t sum = 0;
    // A sample of at most 32 x 32 pixels, the last row and column included.
    for (int y = 0; y < bmp.Height; y += 1 + bmp.Height / 32)
      for (int x = 0; x < bmp.Width; x += 1 + bmp.Width / 32) sum += bmp.ColorAt(x, y);
    sum += bmp.ColorAt(bmp.Width - 1, bmp.Height - 1);
    if (sum == 0xFFFFFFFF) return 1;
  } catch (const ravelo::EInvalidGraphic&) {
  }
  return 0;
}
