#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace ravelo {

// Replaces path with contents in one step: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target. A failed
// write leaves the old file whole and removes the temporary one. A new file gets newMode;
// an existing one keeps its permission bits. Returns false and sets errno on failure.
bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode = 0644);

// True for the name of a temporary file that an interrupted WriteFileAtomically leaves behind:
// the target's name followed by ".tmp" and six letters or digits.
bool IsAtomicWriteLeftover(std::string_view fileName);
// Removes those leftovers from folder, and from its sub-folders when recursive (links are not
// followed). Only regular files of that name go; nothing else is touched.
void RemoveAtomicWriteLeftovers(const std::string& folder, bool recursive);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace ravelo
