#pragma once

#include <QImage>
#include <string>

// Picture files that become captures: the open dialog's filter and the loader by extension.
namespace ravelo {

// The open-dialog filter of picture files, in the "description|mask|..." form.
std::string ImageFileFilter();

// A filter of the "description|mask|..." form as a Qt file dialog wants it: one
// "description (patterns)" per pair, ";;" between them, each mask also in lower and upper
// case (names are matched with case here) and "*.*" as "*".
QString QtFileDialogFilter(const std::string& filter);

// A BMP, PNG (drawn over white) or JPEG file as a 24-bit picture, by the extension without
// case: PNG and JPEG go through the work file "Convert.bmp" of the "Temp" folder, removed
// afterwards; anything else is read as a BMP. Raises EInvalidGraphic or EFileError when the
// file cannot be read; the picture budget of every file read holds.
QImage LoadImageAsBitmap(const std::string& path);

}  // namespace ravelo
