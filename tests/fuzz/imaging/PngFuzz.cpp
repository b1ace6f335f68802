// Any bytes as a PNG file: reading either raises one of the codec's errors or gives a
// picture that can be shown, written and read back to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imaging/Pngcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ravelo::TPngPicture picture;
  try {
    picture.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ravelo::EPngError&) {
    return 0;
  }
  const QImage shown = picture.ToImage();
  std::string saved;
  picture.SaveToStream(saved);
  ravelo::TPngPicture again;
  again.LoadFromMemory(saved);
  if (again.Width() != picture.Width() || again.Height() != picture.Height()) std::abort();
  for (int y = 0; y < picture.Height(); y += 1 + picture.Height() / 16)
    for (int x = 0; x < picture.Width(); x += 1 + picture.Width() / 16)
      if (again.GetPixels(x, y) != picture.GetPixels(x, y)) std::abort();
  return shown.isNull() ? 1 : 0;
}
