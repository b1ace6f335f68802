/*
 * Converts pictures by decoding the source into a QImage and encoding that in the target format.
 * Each public function passes its work as a lambda to Converted, which turns exceptions into a
 * false result. PNG and JPEG targets go through SavePng and SaveJpeg, BMP targets through
 * SaveBmpFile. The forms without a level or quality hand 100 to their Ex forms.
 */
#include "imaging/Conversioni.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/JpgImg.h"
#include "imaging/Pngcodec.h"

namespace ravelo {

namespace {

// Runs a conversion: false on any error, with errno set to the system's reason when a file
// failed, so that the caller can name it.
template <typename F>
bool Converted(F conversion) {
  try {
    conversion();
    return true;
  } catch (const std::exception& e) {
    // The pointer cast gives null when the error carries no system code, and errno then becomes 0
    // so that no older value is taken for the reason. Success leaves errno untouched, so it means
    // something only after false.
    const auto* failure = dynamic_cast<const TFileFailure*>(&e);
    errno = failure ? failure->SystemCode() : 0;
    return false;
  }
}

void SavePng(const QImage& bitmap, const std::string& pngPath, int level) {
  TPngPicture png;
  png.AssignHandle(bitmap);
  // Clamping comes before the narrowing cast: 100 becomes 9 and -5 becomes 0, whereas an unclamped
  // 256 would wrap to 0.
  png.DeflateLevel = static_cast<std::uint8_t>(std::clamp(level, 0, 9));
  png.SaveToFile(pngPath);
}

void SaveJpeg(const QImage& bitmap, const std::string& jpegPath, int quality) {
  // A null image is refused before the target is touched, and the exception reaches the caller as
  // false.
  if (bitmap.isNull()) throw EInvalidGraphic(kInvalidBitmapText);
  TJPEGImage jpeg;
  // The conversion makes a separate image, so the caller's bitmap keeps its format.
  jpeg.Picture() = bitmap.convertToFormat(QImage::Format_RGB888);
  jpeg.SetQuality(quality);
  jpeg.SaveToFile(jpegPath);
}

}  // namespace

bool BmpFileToPng(const std::string& bmpPath, const std::string& pngPath) {
  return BmpFileToPngEx(bmpPath, pngPath, 100);
}

bool BmpFileToPngEx(const std::string& bmpPath, const std::string& pngPath, int level) {
  // Loading happens inside the lambda too, so an unreadable source gives false just as a failed
  // write does.
  return Converted([&] { SavePng(LoadBmpFile(bmpPath), pngPath, level); });
}

bool BitmapToPngFile(const QImage& bitmap, const std::string& pngPath) {
  return BitmapToPngFileEx(bitmap, pngPath, 100);
}

bool BitmapToPngFileEx(const QImage& bitmap, const std::string& pngPath, int level) {
  return Converted([&] { SavePng(bitmap, pngPath, level); });
}

bool BitmapToBmpFile(const QImage& bitmap, const std::string& bmpPath) {
  return Converted([&] { SaveBmpFile(bitmap, bmpPath); });
}

bool PngFileToBmp(const std::string& pngPath, const std::string& bmpPath) {
  return Converted([&] {
    TPngPicture png;
    png.LoadFromFile(pngPath);
    QImage bitmap;
    png.AssignTo(bitmap);
    SaveBmpFile(bitmap, bmpPath);
  });
}

bool BmpFileToJpeg(const std::string& bmpPath, const std::string& jpegPath) {
  return BmpFileToJpegEx(bmpPath, jpegPath, 100);
}

bool BmpFileToJpegEx(const std::string& bmpPath, const std::string& jpegPath, int quality) {
  return Converted([&] { SaveJpeg(LoadBmpFile(bmpPath), jpegPath, quality); });
}

bool BitmapToJpegFile(const QImage& bitmap, const std::string& jpegPath) {
  return BitmapToJpegFileEx(bitmap, jpegPath, 100);
}

bool BitmapToJpegFileEx(const QImage& bitmap, const std::string& jpegPath, int quality) {
  return Converted([&] { SaveJpeg(bitmap, jpegPath, quality); });
}

bool JpegFileToBmp(const std::string& jpegPath, const std::string& bmpPath) {
  return Converted([&] {
    TJPEGImage jpeg;
    jpeg.SetNumOfColors(TNumOfColors::TrueColor);
    jpeg.LoadFromFile(jpegPath);
    SaveBmpFile(jpeg.Picture(), bmpPath);
  });
}

}  // namespace ravelo
