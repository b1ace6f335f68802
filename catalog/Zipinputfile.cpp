/*
 * Feeds files from disk to libzip while counting the bytes read and watching for a stop request.
 * CreateZipInputFile makes a source for one file, and libzip drives it through InputFile: stat,
 * open, repeated reads, close and finally free. Sources given the same TPackingProgress add to one
 * count, so the percentage can run across a whole archive. A stop makes the next read fail and
 * marks the progress.
 */
#include "catalog/Zipinputfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/StopRequest.h"

namespace ravelo {

TPackingProgress::TPackingProgress(std::int64_t totalBytes, std::function<void(int)> report)
    : total_(totalBytes), report_(std::move(report)) {}

void TPackingProgress::Read(std::int64_t bytes) {
  read_ += bytes;
  // The bar stays short of its end until the archive is in place; a file that grew while
  // packed must not carry it further.
  const int percent =
      total_ > 0 ? static_cast<int>(std::min<std::int64_t>(read_ * 100 / total_, kPackedPercent)) : 0;
  // Of 200 bytes, 50 read give 25 percent and 51 still give 25, so the second read reports
  // nothing; all 200 give 100, cut to 99. The starting 0 is not reported either.
  if (percent == percent_) return;
  percent_ = percent;
  if (report_) report_(percent);
}

namespace {

struct TInputFile {
  std::string path;
  TPackingProgress* progress;
  int fd = -1;
  zip_error_t error;

  zip_int64_t Fail(int zipError, int systemError) {
    zip_error_set(&error, zipError, systemError);
    return -1;
  }

  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Asks by path rather than by descriptor, so it also works before the file is opened.
  zip_int64_t Stat(void* data, zip_uint64_t length) {
    struct stat info;
    if (length < sizeof(zip_stat_t)) return Fail(ZIP_ER_INVAL, 0);
    if (::stat(path.c_str(), &info) != 0) return Fail(ZIP_ER_READ, errno);
    auto* stat = static_cast<zip_stat_t*>(data);
    zip_stat_init(stat);
    stat->size = static_cast<zip_uint64_t>(info.st_size);
    stat->mtime = info.st_mtime;
    stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(zip_stat_t);
  }

  zip_int64_t Read(void* data, zip_uint64_t length) {
    if (StopRequested()) {
      progress->MarkStopped();
      return Fail(ZIP_ER_CANCELLED, 0);
    }
    ssize_t n;
    // A read interrupted by a signal is tried again; a 0 at the end of the file tells libzip that
    // no more data follows.
    do n = ::read(fd, data, length);
    while (n < 0 && errno == EINTR);
    if (n < 0) return Fail(ZIP_ER_READ, errno);
    progress->Read(n);
    return n;
  }
};

zip_int64_t InputFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* file = static_cast<TInputFile*>(state);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT:
      return file->Stat(data, length);
    case ZIP_SOURCE_OPEN:
      // An earlier descriptor is released first, so a source opened again starts from the first
      // byte without leaking it.
      file->Close();
      file->fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
      return file->fd >= 0 ? 0 : file->Fail(ZIP_ER_OPEN, errno);
    case ZIP_SOURCE_READ:
      return file->Read(data, length);
    case ZIP_SOURCE_CLOSE:
      file->Close();
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&file->error, data, length);
    case ZIP_SOURCE_FREE:
      file->Close();
      zip_error_fini(&file->error);
      delete file;
      return 0;
    default:
      return file->Fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace

zip_source_t* CreateZipInputFile(zip_t* archive, const std::string& path, TPackingProgress& progress) {
  struct stat info;
  // A missing file is caught here, before a source exists; the contents are opened only on
  // ZIP_SOURCE_OPEN.
  if (::stat(path.c_str(), &info) != 0) {
    zip_error_set(zip_get_error(archive), ZIP_ER_OPEN, errno);
    return nullptr;
  }
  auto* file = new TInputFile{path, &progress, -1, {}};
  zip_error_init(&file->error);
  zip_source_t* source = zip_source_function(archive, InputFile, file);
  // No source means no free command, so the state is deleted here and null is returned below.
  if (!source) {
    zip_error_fini(&file->error);
    delete file;
  }
  return source;
}

}  // namespace ravelo
