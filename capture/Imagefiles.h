#pragma once

#include <QImage>
#include <string>

// Picture files that become captures: the loader by extension.
namespace ravelo {

// A BMP, PNG (drawn over white) or JPEG file as a 24-bit picture, by the extension without
// case: PNG and JPEG go through the work file "Convert.bmp" of the "Temp" folder, removed
// afterwards; anything else is read as a BMP. Raises EInvalidGraphic or EFileError when the
// file cannot be read; the picture budget of every file read holds.
QImage LoadImageAsBitmap(const std::string& path);

}  // namespace ravelo
