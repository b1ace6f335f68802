/*
 * Lets libzip write a new archive through TAtomicFileWriter, so the target is replaced only when
 * the finished file is committed. CreateZipArchive wraps a heap-allocated sink in a libzip source,
 * and libzip then drives ArchiveSink with commands: begin, write, seek and tell, then commit or
 * rollback. The sink keeps the open writer and the last error between these calls, and lives until
 * libzip sends the free command.
 */
#include "catalog/Ziparchivefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "foundation/AtomicFile.h"
#include "foundation/StopRequest.h"

namespace ravelo {
namespace {

// The state of the source through which libzip writes the archive.
struct TArchiveSink {
  std::string path;
  std::unique_ptr<TAtomicFileWriter> file;
  std::int64_t end = 0;  // the file's size so far, for seeks from its end
  zip_error_t error;

  // Stores the reason and returns -1, the failure value of a source command; libzip fetches the
  // reason afterwards with ZIP_SOURCE_ERROR.
  zip_int64_t Fail(int zipError, int systemError) {
    zip_error_set(&error, zipError, systemError);
    return -1;
  }

  zip_int64_t Write(const void* data, zip_uint64_t length) {
    if (!file || !file->Write(std::string_view(static_cast<const char*>(data), length))) return Fail(ZIP_ER_WRITE, errno);
    // A write after a seek back need not lengthen the file: 30 bytes written at 0 into a file of
    // 500 leave end at 500.
    end = std::max(end, file->Position());
    return static_cast<zip_int64_t>(length);
  }

  zip_int64_t Seek(void* data, zip_uint64_t length) {
    const std::int64_t at = file ? file->Position() : -1;
    if (at < 0) return Fail(ZIP_ER_SEEK, errno);
    // The offset and its origin come in data: with at 100 and end 500, -22 from the end gives 478.
    // A refused target has already set error.
    const zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(at), static_cast<zip_uint64_t>(end),
                                                          data, length, &error);
    if (to < 0) return -1;
    return file->Seek(to) ? 0 : Fail(ZIP_ER_SEEK, errno);
  }

  // The last moment the earlier file can be kept: the new one is on disk but not renamed yet.
  zip_int64_t Commit() {
    const bool flushed = file && file->Flush();
    if (flushed && StopRequested()) {
      file.reset();
      return Fail(ZIP_ER_CANCELLED, 0);
    }
    const bool committed = flushed && file->Commit();
    // Taken before the reset, whose cleanup may change errno. A failed flush skips the rename and
    // is reported as ZIP_ER_RENAME too.
    const int systemError = errno;
    file.reset();
    return committed ? 0 : Fail(ZIP_ER_RENAME, systemError);
  }
};

zip_int64_t ArchiveSink(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* sink = static_cast<TArchiveSink*>(state);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      return sink->Fail(ZIP_ER_READ, ENOENT);  // a new archive: there is nothing to read
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&sink->error);
      delete sink;
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      sink->file = std::make_unique<TAtomicFileWriter>(sink->path);
      sink->end = 0;
      return sink->file->Opened() ? 0 : sink->Fail(ZIP_ER_TMPOPEN, errno);
    case ZIP_SOURCE_WRITE:
      return sink->Write(data, length);
    case ZIP_SOURCE_SEEK_WRITE:
      return sink->Seek(data, length);
    case ZIP_SOURCE_TELL_WRITE:
      return sink->file ? sink->file->Position() : sink->Fail(ZIP_ER_TELL, EBADF);
    case ZIP_SOURCE_COMMIT_WRITE:
      return sink->Commit();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      sink->file.reset();
      return 0;
    case ZIP_SOURCE_REMOVE:
      return 0;  // an archive without entries is not written
    default:
      return sink->Fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace

zip_t* CreateZipArchive(const std::string& path, zip_error_t* error) {
  auto* sink = new TArchiveSink{path, nullptr, 0, {}};
  zip_error_init(&sink->error);
  zip_source_t* source = zip_source_function_create(ArchiveSink, sink, error);
  if (!source) {
    // Without a source no free command will come, so the sink is released by hand.
    zip_error_fini(&sink->error);
    delete sink;
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, error);
  if (!archive) zip_source_free(source);  // frees the sink too
  return archive;
}

}  // namespace ravelo
