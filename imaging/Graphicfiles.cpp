/*
 * Reads, decodes, caches and writes whole picture files, turning failures into the exceptions the
 * picture classes share.
 */
#include "imaging/Graphicfiles.h"

#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

#include <QBuffer>
#include <QImageReader>

#include "foundation/AtomicFile.h"
#include "foundation/SystemError.h"

namespace ravelo {

std::string ReadPictureFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) ThrowFileError<EFileError>("Cannot open file", path);
  return bytes;
}

QImage DecodeWithQt(const std::string& bytes) {
  // Wraps the caller's bytes without copying them; they only have to last until read() is done,
  // within this call.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  QImage image = reader.read();
  if (image.isNull()) throw EInvalidGraphic(reader.errorString().toStdString());
  return image;
}

void WritePictureFile(const std::string& path, std::string_view bytes) {
  if (!WriteFileAtomically(path, bytes)) ThrowFileError<EFileError>("Cannot create file", path);
}

QImage CachedPictureFile(const std::string& path, const std::function<QImage()>& load) {
  constexpr qsizetype kLargestKept = 4 << 20;
  constexpr std::size_t kMostKept = 256;
  struct TKept {
    struct stat file;
    QImage picture;
  };
  static std::mutex mutex;
  static std::unordered_map<std::string, TKept> kept;
  // Taken before load(), so a file replaced while loading is kept under its old state and fails
  // the comparison next time, which loads it again.
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return load();
  const auto same = [&file](const struct stat& other) {
    return other.st_size == file.st_size && other.st_ino == file.st_ino && other.st_dev == file.st_dev &&
           other.st_mtim.tv_sec == file.st_mtim.tv_sec && other.st_mtim.tv_nsec == file.st_mtim.tv_nsec;
  };
  {
    std::lock_guard lock(mutex);
    const auto found = kept.find(path);
    if (found != kept.end() && same(found->second.file)) return found->second.picture;
  }
  // Loaded without the lock, so a slow file holds up no other caller. Two threads may load the
  // same file; the later one's entry stays.
  QImage picture = load();
  // The limit is 4 MiB of pixel data: 1024 x 1024 at 4 bytes per pixel is just kept.
  if (picture.isNull() || picture.sizeInBytes() > kLargestKept) return picture;
  std::lock_guard lock(mutex);
  if (kept.size() >= kMostKept) kept.clear();
  kept[path] = TKept{file, picture};
  return picture;
}

TPictureFileWriter::TPictureFileWriter(const std::string& path)
    : path_(path), file_(std::make_unique<TAtomicFileWriter>(path)) {}

// Defined here because TAtomicFileWriter is only declared in the header, and unique_ptr needs the
// full type to delete it.
TPictureFileWriter::~TPictureFileWriter() = default;

void TPictureFileWriter::Write(std::string_view piece) {
  if (!file_->Write(piece)) ThrowFileError<EFileError>("Cannot create file", path_);
}

void TPictureFileWriter::Commit() {
  if (!file_->Commit()) ThrowFileError<EFileError>("Cannot create file", path_);
}

}  // namespace ravelo
