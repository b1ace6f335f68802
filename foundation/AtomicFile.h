#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace ravelo {

// Replaces path with contents in one step: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target. A failed
// write leaves the old file whole and removes the temporary one. A new file gets newMode;
// an existing one keeps its permission bits. Returns false and sets errno on failure.
bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t newMode = 0644);

// The same for a file too large to hold in memory: written piece by piece into the temporary
// file, which Commit flushes and renames over the target. Without a successful Commit the
// temporary file is removed and the target is untouched, so it never holds a partial file.
// A character device (/dev/null) is written directly; any other target that is not a regular
// file is refused.
class TAtomicFileWriter {
 public:
  explicit TAtomicFileWriter(std::string path, mode_t newMode = 0644);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // Each returns false and sets errno on failure; after a failure nothing more is written.
  bool Write(std::string_view data);
  bool Commit();

 private:
  // Closes and removes the temporary file, keeping errno.
  void Drop();
  // The temporary file is gone or renamed: no longer one of the files being written.
  void Forget();
  // True, with errno set to the first failure, when nothing can be written any more.
  bool Failed() const;

  std::string path_, temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool device_ = false;  // a character device, written in place
};

// Reads a file in pieces of at most 64 KiB, handing each to piece in order, so that a file of
// any size costs no more memory; false when it cannot be opened or read.
bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& piece);

// True for the name of a temporary file that an interrupted WriteFileAtomically leaves behind:
// the target's name followed by ".tmp" and six letters or digits.
bool IsAtomicWriteLeftover(std::string_view fileName);
// Removes those leftovers from folder, and from its sub-folders when recursive (links are not
// followed). Only regular files of that name go; nothing else is touched, and no temporary
// file that this process or another one is still writing (they hold a lock on it).
void RemoveAtomicWriteLeftovers(const std::string& folder, bool recursive);

// From now on the folder of every temporary file is recorded in journal (once per folder and
// run) before the file is made, so that a later run finds what a kill left wherever it was.
void SetTemporaryFileJournal(const std::string& journal);
// Removes the leftovers of interrupted writes from tree with its sub-folders, from each of
// folders without its sub-folders (a folder of tree listed there is visited only so), and
// from every folder the journal names. The journal then keeps the folders of this run and
// those where a leftover could not go. Safe while this process writes files.
void RemoveTemporaryLeftovers(const std::string& tree, const std::vector<std::string>& folders);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace ravelo
