#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "imaging/Graphicfiles.h"
#include "imaging/Rawrgb.h"

// Windows BMP files: reading every depth and layout Windows draws (1, 4, 8, 16, 24 and 32
// bits, RLE4 and RLE8, bit fields, bottom-up and top-down, core and later headers), and
// writing a picture as a plain uncompressed file. Files are untrusted: every size in the
// header is checked against the bytes present and the pixel budget before use.
namespace ravelo {

// The text of a damaged BMP file.
inline constexpr const char* kInvalidBitmapText = "Bitmap image is not valid";

// A decoded BMP picture, rows top-down and packed: one palette index a pixel for files of up
// to 8 bits per pixel, else three bytes blue, green, red.
struct TBmpImage {
  int Width = 0;
  int Height = 0;
  bool Indexed = false;
  // The file's colour table as 0x00RRGGBB (Indexed only); indexes past it mean black.
  std::vector<std::uint32_t> Palette;
  TPixelMemory Pixels;

  // The colour of pixel (x, y) (y from the top) as 0x00RRGGBB.
  std::uint32_t ColorAt(int x, int y) const;
};

// Throws EInvalidGraphic with kInvalidBitmapText for anything that is not a readable BMP.
TBmpImage DecodeBmp(std::string_view bytes);
// Reads a file: EFileError when it cannot be read, EInvalidGraphic when it is not a BMP.
TBmpImage ReadBmpFile(const std::string& path);

// The picture as a QImage: Format_Indexed8 with a 256-entry colour table (black past the
// file's table) for palette files, Format_RGB32 otherwise.
QImage BmpToImage(const TBmpImage& bmp);
QImage LoadBmpFile(const std::string& path);

// A BMP file of the picture: 1 bit for monochrome images, 8 bits with the colour table for
// indexed images, otherwise 24 bits (any alpha dropped). Bottom-up, uncompressed.
std::string EncodeBmp(const QImage& image);
// Writes EncodeBmp(image) through a temporary file renamed over path; EFileError on failure.
// Stopped (see StopRequest.h), it leaves path as it was.
void SaveBmpFile(const QImage& image, const std::string& path);
// The 54-byte headers of a 24-bit bottom-up BMP file of width x height pixels, as EncodeBmp
// writes them, for a file whose rows are filled in elsewhere.
std::string Bmp24Header(std::int64_t width, std::int64_t height);

}  // namespace ravelo
