#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace ravelo {

// Replaces path with contents in one step: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target. A failed
// write leaves the old file whole and removes the temporary one. A new file gets newMode;
// an existing one keeps its permission bits. A character device (/dev/null) is written
// directly; any other target that is not a regular file is refused. Returns false and sets
// errno on failure.
bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode = 0644);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace ravelo
