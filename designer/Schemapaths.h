#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

// Where the files named inside schema and component files are, and how they are read. Stored
// files come from Windows: "\" separates folders and a value may hold a full path below the
// program folder. Every named file must stay inside the folder it belongs to, be a regular
// file (a FIFO would block a render) and be no larger than a cap.
namespace ravelo {

// Pictures and libraries above this size are not read.
inline constexpr std::int64_t kMaxLayerFileBytes = std::int64_t{64} << 20;

// The folders of the designer's data: user-vector libraries and fill pictures, and the tiles
// of the panel objects.
inline constexpr std::string_view kPaletteFolder = "Palette";
inline constexpr std::string_view kTileFolder = "Components/Pics";

// The file name part of a stored path: what follows its last "\" or "/".
std::string StoredFileName(std::string_view storedPath);

// The path of a file named by a stored value in one of the data folders (kPaletteFolder,
// kTileFolder): the value's file name in the user data folder when it is there, else beside
// the program. Empty when the name is empty, "." or "..", or when the file found is not a
// regular file inside that folder within kMaxLayerFileBytes. Makes the folder in the user data folder when missing.
std::string DataFolderFile(std::string_view folder, std::string_view storedPath);

// The path of a picture named by an image object: a value that starts with "." or "\" is
// below the program folder (the user data folder first), one that starts with "/" is
// absolute. Empty for anything else, for a path with a ".." part, and for a file that is not
// a regular file inside its folder within kMaxLayerFileBytes.
std::string ResolvePicturePath(std::string_view storedPath);

// Reads a regular file of at most maxBytes; false, with errno set, for anything else (a FIFO is
// never opened for a blocking read).
bool ReadBoundedFile(const std::string& path, std::int64_t maxBytes, std::string& bytes);

// A picture file by its extension (BMP, PNG, JPEG, ICO, GIF), read through ReadBoundedFile.
// Throws EInvalidGraphic for an unknown extension, an unreadable or damaged file; WMF and
// EMF pictures cannot be drawn here and throw as well.
QImage LoadLayerPicture(const std::string& path);

}  // namespace ravelo
