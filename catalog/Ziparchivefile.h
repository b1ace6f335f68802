#pragma once

#include <string>

#include <zip.h>

// A new ZIP archive written as the program writes every file that replaces another: libzip
// writes it into a temporary file beside the target (TAtomicFileWriter), renamed over the
// target when the archive is closed. Until zip_close succeeds the old file stays as it was,
// and an archive that is discarded or fails leaves nothing behind. Stopped work (StopRequest.h)
// is asked once more between the flush and the rename: the close then fails with
// ZIP_ER_CANCELLED and the old file stays.
namespace ravelo {

// An empty archive that replaces path when closed, or nullptr with error set. An archive
// closed without entries writes nothing and leaves path alone.
zip_t* CreateZipArchive(const std::string& path, zip_error_t* error);

}  // namespace ravelo
