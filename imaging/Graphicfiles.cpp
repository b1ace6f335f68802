#include "imaging/Graphicfiles.h"

#include <cerrno>
#include <cstring>

#include "foundation/AtomicFile.h"

namespace ravelo {

namespace {

[[noreturn]] void FileError(const char* what, const std::string& path) {
  throw EFileError(std::string(what) + " \"" + path + "\". " + std::strerror(errno));
}

}  // namespace

std::string ReadPictureFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) FileError("Cannot open file", path);
  return bytes;
}

void WritePictureFile(const std::string& path, std::string_view bytes) {
  if (!WriteFileAtomically(path, bytes)) FileError("Cannot create file", path);
}

TPictureFileWriter::TPictureFileWriter(const std::string& path)
    : path_(path), file_(std::make_unique<TAtomicFileWriter>(path)) {}

TPictureFileWriter::~TPictureFileWriter() = default;

void TPictureFileWriter::Write(std::string_view piece) {
  if (!file_->Write(piece)) FileError("Cannot create file", path_);
}

void TPictureFileWriter::Commit() {
  if (!file_->Commit()) FileError("Cannot create file", path_);
}

}  // namespace ravelo
