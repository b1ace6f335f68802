/*
 * Loads a picture by its extension, first converting PNG and JPEG into a temporary BMP, so that
 * the returned image comes from LoadBmpFile in every case.
 */
#include "capture/Imagefiles.h"

#include <filesystem>

#include "catalog/Percorsi.h"
#include "foundation/StringList.h"
#include "imaging/Bmpfile.h"
#include "imaging/Conversioni.h"
#include "imaging/Graphicfiles.h"

namespace ravelo {
namespace {

std::string UpperExtension(const std::string& path) {
  return UpperCase(std::filesystem::path(path).extension().string());
}

}  // namespace

QImage LoadImageAsBitmap(const std::string& path) {
  const std::string extension = UpperExtension(path);
  bool (*convert)(const std::string&, const std::string&) = nullptr;
  // "photo.Jpeg" gives ".JPEG" and picks JpegFileToBmp; "scan.tif" leaves the pointer null and is
  // read as a BMP.
  if (extension == ".PNG") convert = PngFileToBmp;
  if (extension == ".JPG" || extension == ".JPEG") convert = JpegFileToBmp;
  if (!convert) return LoadBmpFile(path);
  const std::string work = GetTempFolder() + "Convert.bmp";
  if (!convert(path, work)) {
    ReadPictureFile(path);  // a file that cannot be read is told with the system's reason
    throw EInvalidGraphic(kInvalidBitmapText);
  }
  // The destructor runs after the result is loaded and also when LoadBmpFile throws, so the work
  // file goes either way.
  struct RemoveWork {
    const std::string& path;
    ~RemoveWork() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } remove{work};
  return LoadBmpFile(work);
}

}  // namespace ravelo
