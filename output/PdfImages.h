#pragma once

#include <QImage>
#include <memory>
#include <string_view>

#include "output/PdfObjects.h"

// Pictures as PDF image XObjects: 8-bit indexed pictures keep their palette, every other
// picture becomes 24-bit RGB, its rows filtered as in PNG files; the pixels are always
// FlateDecode compressed.
namespace ravelo {

class EPdfInvalidImageFormat : public Exception {
 public:
  using Exception::Exception;
};

// When the rows of a true-colour picture are filtered and deflated: before the image is
// returned, or on a thread of their own while the caller goes on (writing the image then
// waits for them, and reports their error).
enum class TPdfImageRows { MadeNow, MadeInBackground };

class TPdfImageCreator {
 public:
  virtual ~TPdfImageCreator() = default;
  TPdfImageRows Rows = TPdfImageRows::MadeNow;
  virtual std::unique_ptr<TPdfImage> CreateImage(const QImage& picture) { return nullptr; }
  // [/Indexed /DeviceRGB 255 <lookup>] of an 8-bit indexed picture; a palette shorter than
  // 256 entries is padded with black.
  static std::unique_ptr<TPdfArray> IndexedColorSpace(const QImage& bitmap);
};

// The creator registered as "Pdf-Bitmap".
class TPdfBitmapImage : public TPdfImageCreator {
 public:
  std::unique_ptr<TPdfImage> CreateImage(const QImage& picture) override;
};

// Makes the image with the creator registered under creatorName.
std::unique_ptr<TPdfImage> CreatePdfImage(const QImage& picture, std::string_view creatorName,
                                          TPdfImageRows rows = TPdfImageRows::MadeNow);

}  // namespace ravelo
