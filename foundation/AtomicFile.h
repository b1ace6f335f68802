#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace ravelo {

// Replaces path with contents in one step: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target. A failed
// write leaves the old file whole and removes the temporary one. A new file gets newMode;
// an existing one keeps its permission bits. A target the user may not write (read-only,
// another user's) is refused and left as it is; a target that is a symbolic link is written
// through to the file it names, beside which the temporary file goes, and stays a link, unless
// it lies in a folder of the program's own files (RefuseLinksIn). Once renamed, the folder's
// entry is flushed too, so that a power cut cannot bring the old file back.
// Returns false and sets errno on failure.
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
  // Puts what was written on disk without renaming it yet, so that a writer can still give up
  // the file after the long flush (Commit then only renames).
  bool Flush();
  bool Commit();
  // Whether the file could be made and nothing has failed or been committed yet.
  bool Opened() const { return fd_ >= 0; }
  // Where the next Write goes, and a move there, for a format that fills in its header last;
  // -1 or false, with errno set, on failure.
  std::int64_t Position() const;
  bool Seek(std::int64_t offset);

 private:
  // Makes the temporary file, recorded first when a journal is set; the caller holds the lock
  // of the process's temporary files.
  void CreateTemporary();
  void CreateRecordedTemporary(const std::string& journal);
  // Closes and removes the temporary file, keeping errno.
  void Drop();
  // The temporary file is gone or renamed: no longer one of the files being written.
  void Forget();
  // Removes the journal's record of the temporary file, keeping errno.
  void DropRecord();
  // True, with errno set to the first failure, when nothing can be written any more.
  bool Failed() const;

  std::string path_, temporary_, record_;
  int fd_ = -1;
  int recordFd_ = -1;  // the journal's record of the temporary file, locked while it is written
  int error_ = 0;
  bool device_ = false;  // a character device, written in place
  bool flushed_ = false;  // nothing written since the last Flush
};

// Copies source over target as TAtomicFileWriter writes, in pieces: target ends up whole as
// source, or as it was. A file copied onto itself is left alone. False, with errno set, when
// source cannot be read or target cannot be written. Stopped work (StopRequest.h) stops between
// pieces, leaving target as it was.
bool CopyFileAtomically(const std::string& source, const std::string& target, mode_t newMode = 0644);

// The moments of a write, in order, at which a test can stop a writer (a kill, say): the
// journal's record made, the temporary file made, each piece written, the file flushed, the
// file renamed over the target, the record removed.
enum class TAtomicWriteStep { Recorded, Created, Written, Flushed, Renamed, Finished };
// Called at each step of every writer of this process from now on; an empty one for none.
// Set it while no writer runs.
void SetAtomicWriteStepHook(std::function<void(TAtomicWriteStep)> hook);

// From now on a target in folder or below it that is a symbolic link is refused (ELOOP) and
// kept as it is: the folder holds the program's own files, which anyone who may write there
// could otherwise point at any file of the user's.
void RefuseLinksIn(const std::string& folder);

// Reads a file in pieces of at most 64 KiB, handing each to piece in order, so that a file of
// any size costs no more memory; false when it cannot be opened or read.
bool ReadFileInPieces(const std::string& path, const std::function<void(std::string_view)>& piece);

// True for the name of a temporary file that an interrupted WriteFileAtomically leaves behind:
// the target's name followed by ".ravelo-tmp-" and six letters or digits.
bool IsAtomicWriteLeftover(std::string_view fileName);
// Removes those leftovers from folder, and from its sub-folders when recursive (links are not
// followed). Only regular files of that name go; nothing else is touched, and no temporary
// file that this process or another one is still writing (they hold a lock on it).
void RemoveAtomicWriteLeftovers(const std::string& folder, bool recursive);

// From now on every temporary file is recorded in the journal, a folder of small files (made
// when missing), before the file is made: each record holds the absolute path of one
// temporary file and stays, locked, while the file is written. Where no record can be made (a
// journal folder the user may not make or write) the file goes unrecorded, so that saves still
// work: only its name then has it removed, in the folders RemoveTemporaryLeftovers sweeps.
// False, with errno set, when the folder cannot be made.
bool SetTemporaryFileJournal(const std::string& journal);
// Removes the leftovers of interrupted writes from tree with its sub-folders, from each of
// folders without its sub-folders (a folder of tree listed there is visited only so), and the
// temporary files the journal's records name, wherever they are. Earlier versions named their
// temporary files after the target, ".tmp" and six letters or digits, as a user's file may be
// named too: such a file goes only when a record names it or its target matches one of
// earlierTargets (a folder and a file name pattern, "<folder>/Capture_*.bmp"). Nothing else is
// touched. A record goes with its file; the records of files still being written, by this
// process or another one, stay. Safe while this process writes files.
void RemoveTemporaryLeftovers(const std::string& tree, const std::vector<std::string>& folders,
                              const std::vector<std::string>& earlierTargets = {});

// Writes all of data at fd's position, again after a short write or a signal; false (errno set)
// when it cannot.
bool WriteAll(int fd, std::string_view data);

// Reads a whole file; false when it cannot be opened or read. Stopped work (StopRequest.h)
// stops between pieces of 4 MiB.
bool ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace ravelo
