#pragma once

#include <cstdint>
#include <string>

#include "imaging/Pngcodec.h"

// The PNG writer: the rows of a picture converted to file samples, filtered and deflated on the
// shared deflate service, and written as chunks.
namespace ravelo {

// Appends the signature and every chunk of the picture in list order.
void WritePng(TPngPicture& picture, std::string& out);
// Appends the picture's image data as IDAT chunks, one per IdatLimit bytes of the stream.
void WriteImageData(const TPngPicture& picture, std::string& out);
// The picture's image data as one zlib stream: its file rows (Adam7 passes when Interlacing
// is 1), each with the filter chosen from WriteFilters, deflated at DeflateLevel.
std::string DeflateImageData(const TPngPicture& picture);

// The image data of a PNG file of the bitmap as 8-bit RGB without alpha (palettes too), as
// one zlib stream: what DeflatedImageData gives after AssignHandle of the bitmap converted to
// Format_RGB32, with these WriteFilters and DeflateLevel, but made straight from the bitmap's
// pixels, with no picture built.
std::string DeflatedRgbImageData(const QImage& bitmap, std::uint8_t filters, int level);

}  // namespace ravelo
