#pragma once

#include <string>

#include <QImage>

// Conversions between BMP, PNG and JPEG files, and saving a bitmap as PNG or JPEG. Each
// returns true when the target file was written and false on any error, which is not shown:
// errno holds the system's reason when a file could not be read or written, 0 otherwise. Targets are written through a temporary file renamed over them, so a
// failed conversion leaves no damaged target. Bitmaps given are not taken over.
namespace ravelo {

// PNG compression levels are limited to 0..9 (the plain forms use 9); JPEG quality to
// 0..100 (the plain forms use 100).
bool BmpFileToPng(const std::string& bmpPath, const std::string& pngPath);
bool BmpFileToPngEx(const std::string& bmpPath, const std::string& pngPath, int level);
bool BitmapToPngFile(const QImage& bitmap, const std::string& pngPath);
bool BitmapToPngFileEx(const QImage& bitmap, const std::string& pngPath, int level);
bool BitmapToBmpFile(const QImage& bitmap, const std::string& bmpPath);
// A PNG with transparency is drawn over white.
bool PngFileToBmp(const std::string& pngPath, const std::string& bmpPath);
// The picture is always encoded from 24 bits.
bool BmpFileToJpeg(const std::string& bmpPath, const std::string& jpegPath);
bool BmpFileToJpegEx(const std::string& bmpPath, const std::string& jpegPath, int quality);
bool BitmapToJpegFile(const QImage& bitmap, const std::string& jpegPath);
bool BitmapToJpegFileEx(const QImage& bitmap, const std::string& jpegPath, int quality);
// Decoded in true colour into a 24-bit BMP.
bool JpegFileToBmp(const std::string& jpegPath, const std::string& bmpPath);

}  // namespace ravelo
