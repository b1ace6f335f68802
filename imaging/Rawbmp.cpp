/*
 * Fills a 24-bit bitmap from a BMP file or a QImage and lends its memory out as a QImage. Both
 * ways of filling set the size first, since they then write into rows of that size.
 */
#include "imaging/Rawbmp.h"

#include <cstring>

#include "foundation/AtomicFile.h"
#include "imaging/Bmpfile.h"

namespace ravelo {

TRawBMP::TRawBMP() : TRawRGB(3) {}

void TRawBMP::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return;
  const TBmpImage bmp = DecodeBmp(bytes);
  SetSize(bmp.Width, bmp.Height);
  for (int y = 0; y < bmp.Height; ++y) {
    std::uint8_t* row = Rows()[bmp.Height - 1 - y];
    // Decoded 24-bit rows are already in blue, green, red order without padding, so they are
    // copied whole; indexed ones need a colour lookup for each pixel.
    if (!bmp.Indexed) {
      std::memcpy(row, bmp.Pixels.Data() + std::size_t(y) * bmp.Width * 3, std::size_t(bmp.Width) * 3);
      continue;
    }
    for (int x = 0; x < bmp.Width; ++x, row += 3) {
      const std::uint32_t c = bmp.ColorAt(x, y);
      row[0] = c & 0xFF, row[1] = (c >> 8) & 0xFF, row[2] = (c >> 16) & 0xFF;
    }
  }
}

void TRawBMP::CopyFromImage(const QImage& image) {
  SetSize(image.width(), image.height());
  CopyImageAsBgr(image, Bits(), std::size_t(RowInc()));
}

QImage TRawBMP::MemoryImage() const {
  if (Width() == 0 || Height() == 0) return QImage();
  return QImage(Bits(), Width(), Height(), RowInc(), QImage::Format_BGR888);
}

}  // namespace ravelo
