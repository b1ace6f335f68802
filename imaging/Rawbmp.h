#pragma once

#include <string>

#include <QImage>

#include "imaging/Rawrgb.h"

// TRawBMP: the 24-bit bitmap of the image editor. Pixels are three bytes blue, green, red;
// rows are reached through Rows() from the bottom of the picture (see TRawRGB). It holds no
// window-system resource, so it may be used on any thread (one thread at a time).
namespace ravelo {

class TRawBMP : public TRawRGB {
 public:
  TRawBMP();

  // Reads a BMP file of any depth and layout Windows draws. A file that cannot be opened
  // leaves the bitmap as it was; a damaged file throws EInvalidGraphic and also leaves it.
  void LoadFromFile(const std::string& fileName);
  // Becomes a 24-bit copy of any QImage (alpha dropped).
  void CopyFromImage(const QImage& image);
  // A Format_BGR888 image over the bitmap's memory (see TRawRGB::MemoryImage).
  QImage MemoryImage() const override;
};

}  // namespace ravelo
