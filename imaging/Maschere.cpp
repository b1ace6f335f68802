/*
 * Keeps a folder of grey PNG masks: it finds the folder and fills a new one, lists and locates
 * masks by name, and imports or deletes them. The folder itself is the only record, read again by
 * each lookup, so no list has to be kept in step with the disk.
 */
#include "imaging/Maschere.h"

#include <cstdio>

#include <QPainter>

#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "imaging/Fracture.h"
#include "imaging/JpgImg.h"
#include "imaging/Pictureformats.h"
#include "imaging/Pngcodec.h"

namespace ravelo {
namespace {

// The shipped masks are copied into a new mask folder.
void CopyShippedMasks(const std::string& folder) {
  const std::string shipped = GetAppFolder() + "Masks/";
  const TStringList files = ListFilesOnly(shipped + "*.png", false);
  for (int i = 0; i < files.Count(); ++i) CopyFileAtomically(shipped + files[i], folder + files[i]);
}

// A picture file as a bitmap: JPEG through its codec, the others by their picture format;
// transparency is drawn over white.
QImage LoadMaskSource(const std::string& path) {
  const std::string ext = UpperCase(ExtractFileExt(path));
  if (ext == ".JPG" || ext == ".JPEG") {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    return jpeg.Picture();
  }
  const QImage image = LoadPictureFile(path);
  if (!image.hasAlphaChannel()) return image;
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so the drawing is finished before
  // opaque is returned.
  QPainter(&opaque).drawImage(0, 0, image);
  return opaque;
}

}  // namespace

std::string MaskFolder() {
  // Must be tested before UserSubFolder, which creates the folder; afterwards it would always
  // exist and the shipped masks would not be copied.
  const bool fresh = !DirectoryExists(UserDataFolder() + "Masks");
  const std::string folder = UserSubFolder("Masks");
  if (fresh) CopyShippedMasks(folder);
  return folder;
}

TStringList ListMasks(const std::string& folder) {
  TStringList names;
  const TStringList files = ListFilesOnly(folder + "*.png", false);
  for (int i = 0; i < files.Count(); ++i)
    names.Add(FileNameWithoutExt(files[i]));
  return names;
}

std::string MaskPath(const std::string& folder, const std::string& name) {
  const TStringList files = ListFilesOnly(folder + "*.png", false);
  for (int i = 0; i < files.Count(); ++i)
    if (FileNameWithoutExt(files[i]) == name) return folder + files[i];
  return folder + name + ".png";
}

std::string ImportMask(const std::string& pictureFile, const std::string& folder) {
  // The picture is read before anything is written, so an unreadable one leaves a mask of that
  // name as it was.
  const auto grey = MakeGreyPicture(LoadMaskSource(pictureFile));
  const std::string name = FileNameWithoutExt(pictureFile);
  const std::string existing = MaskPath(folder, name);
  // Importing sky.jpg over an existing sky.png writes to sky.png instead of adding sky.PNG beside
  // it, which would give two masks of one name where file names are case-sensitive.
  const std::string path = FileExists(existing) ? existing : folder + name + ".PNG";
  grey->SaveToFile(path);
  return path;
}

void DeleteMask(const std::string& path) { std::remove(path.c_str()); }

}  // namespace ravelo
