/*
 * Maps a file extension to a picture reader through one process-wide table that a mutex guards. A
 * load takes the extension from the path, copies the matching entry out under the lock and runs
 * its reader only after the lock is released, so slow reads don't block other threads and a reader
 * may itself use the table. Extensions are brought to one form both when stored and when looked
 * up, so plain string comparison is enough. The dialog filter is a fixed list and doesn't follow
 * the table.
 */
#include "imaging/Pictureformats.h"

#include <algorithm>
#include <mutex>

#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Pngcodec.h"

namespace ravelo {

namespace {

// Strips one leading dot at most and upper-cases the rest, so ".png" and "PNG" both give "PNG".
// The lambda takes unsigned char because toupper is undefined for negative char values.
std::string Normalised(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  std::string out(extension);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

QImage LoadWithQt(const std::string& path) { return DecodeWithQt(ReadPictureFile(path)); }

QImage LoadPng(const std::string& path) {
  TPngPicture png;
  png.LoadFromFile(path);
  return png.ToImage();
}

struct TRegistry {
  std::mutex lock;
  std::vector<TPictureFormat> formats = {
      {"BMP", "Bitmaps", LoadBmpFile},
      {"ICO", "Icons", LoadWithQt},
      {"PNG", "Portable Network Graphics", LoadPng},
      {"GIF", "GIF Image", LoadWithQt},
  };
};

// Built on first use, so a registration made during static initialisation finds the built-in
// formats in place.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterPictureFormat(TPictureFormat format) {
  format.Extension = Normalised(format.Extension);
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto& formats = registry.formats;
  // Removing before appending keeps extensions unique; a replaced format moves to the end of the
  // list.
  formats.erase(std::remove_if(formats.begin(), formats.end(),
                               [&](const TPictureFormat& f) { return f.Extension == format.Extension; }),
                formats.end());
  formats.push_back(std::move(format));
}

bool FindPictureFormat(std::string_view extension, TPictureFormat& format) {
  const std::string wanted = Normalised(extension);
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (const TPictureFormat& f : registry.formats)
    if (f.Extension == wanted) {
      // A copy stays usable if another thread replaces the entry once the lock is gone.
      format = f;
      return true;
    }
  return false;
}

std::vector<TPictureFormat> PictureFormats() {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.formats;
}

QImage LoadPictureFile(const std::string& path) {
  const std::string extension = ExtractFileExt(path);
  TPictureFormat format;
  if (!FindPictureFormat(extension, format))
    throw EInvalidGraphic("Unknown picture file extension (" + std::string(extension.empty() ? "." : extension) + ")");
  return format.Load(path);
}

std::string ImageFileFilter() {
  return Translate("Messages.FileBMP", "File BMP") + " (*.bmp)|*.BMP| " + Translate("Messages.FilePNG", "File PNG") +
         " (*.png)|*.PNG| " + Translate("Messages.FileJPG", "File JPEG") + " (*.jpg)|*.JPG| " +
         Translate("Messages.FileGIF", "File GIF") + " (*.gif)|*.GIF| " +
         Translate("Messages.FileQualunque", "Tutti i file") + " (*.*)|*.*";
}

}  // namespace ravelo
