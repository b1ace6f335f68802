#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

// The picture formats known by file extension: what picture controls and pictures load by
// file name. BMP and PNG are read by our codecs, ICO and GIF by Qt's readers; JPEG is not a
// picture format here (it goes through the conversions).
namespace ravelo {

struct TPictureFormat {
  std::string Extension;  // upper case, without the dot: "PNG"
  std::string Description;
  // Reads the file; raises the format's errors.
  std::function<QImage(const std::string& path)> Load;
};

// Adds a format, replacing one of the same extension. Safe from any thread.
void RegisterPictureFormat(TPictureFormat format);
// The format of an extension, with or without the dot, in any case; false when unknown.
bool FindPictureFormat(std::string_view extension, TPictureFormat& format);
std::vector<TPictureFormat> PictureFormats();
// Loads a picture by its file's extension: EInvalidGraphic "Unknown picture file extension
// (.<ext>)" for an extension no format has, else what the format's reader raises. A PNG
// comes with its transparency (Format_ARGB32).
QImage LoadPictureFile(const std::string& path);

// The open-dialog filter of picture files in the user's language, in the "description|mask|..."
// form: BMP, PNG, JPEG, GIF and any file.
std::string ImageFileFilter();

}  // namespace ravelo
