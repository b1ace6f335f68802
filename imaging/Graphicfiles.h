#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QImage>

#include "foundation/Exception.h"

// What the picture classes share about files: their errors, and reading and writing whole
// picture files.
namespace ravelo {

class TAtomicFileWriter;

// A picture file that cannot be read as its format.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened or created, with the system's error number of the failure
// (0 when none is known).
class EFileError : public Exception {
 public:
  explicit EFileError(const std::string& message, int code = 0) : Exception(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// The whole file; EFileError "Cannot open file "<path>". <reason>" when it cannot be read.
std::string ReadPictureFile(const std::string& path);
// The picture in bytes, in any format Qt reads; EInvalidGraphic with Qt's reason when it reads
// none. A file is read with ReadPictureFile first, so that one that cannot be read is told
// with the system's reason, not Qt's "File not found".
QImage DecodeWithQt(const std::string& bytes);
// Replaces the file through a temporary file renamed over it, so that a failure leaves the
// old file whole; EFileError "Cannot create file "<path>". <reason>" on failure.
void WritePictureFile(const std::string& path, std::string_view bytes);

// The picture of a file as load() makes it, kept for the next caller that asks for the same
// file while it is unchanged (same size, time and inode): the panels and pictures of a layer
// load the same few small files over and over. Only small pictures are kept, a bounded number.
QImage CachedPictureFile(const std::string& path, const std::function<QImage()>& load);

// Writes a picture file in pieces, as WritePictureFile writes it whole: to a temporary file
// renamed over the target (a device is written in place).
class TPictureFileWriter {
 public:
  explicit TPictureFileWriter(const std::string& path);
  ~TPictureFileWriter();
  TPictureFileWriter(const TPictureFileWriter&) = delete;
  TPictureFileWriter& operator=(const TPictureFileWriter&) = delete;

  void Write(std::string_view piece);
  void Commit();

 private:
  std::string path_;
  std::unique_ptr<TAtomicFileWriter> file_;
};

}  // namespace ravelo
