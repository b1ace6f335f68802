#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/Progressthread.h"
#include "foundation/Exception.h"
#include "foundation/StringList.h"
#include "imaging/Rawrgb.h"

class QWidget;

// The ZIP job: packs files below a folder into an archive with a comment, or unpacks an
// archive carrying the expected comment into a folder. Catalog archives (".rvl", comment
// "Ravelo") and zipped mail attachments go through it.
namespace ravelo {

// No file of a catalog is larger than the largest picture the program reads, at four bytes a
// pixel, with room for its headers.
inline constexpr std::int64_t kMaxArchiveEntrySize = 4 * kMaxFilePixels + (std::int64_t{1} << 20);

class TZipperThread : public TProgressThread {
 public:
  explicit TZipperThread(bool createSuspended = true);

  // Zip mode: what to pack, relative to RootFolder (ending in "/"): a name or a pattern ("*",
  // "?") matched in RootFolder and every folder below it, or "./" for every file. Files named
  // "*.tmb", links, and the archive itself are never packed; names keep their folders.
  TStringList FileSpecs;
  std::string RootFolder;
  std::string ArchiveFile;
  // Unzip mode: the folder that receives the entries, replacing files of the same name
  // (ExtractArchive).
  std::string ExtractFolder;
  std::int64_t MaxEntrySize = kMaxArchiveEntrySize;
  // Written as the archive's comment when zipping; when unzipping, the archive must carry
  // exactly this comment.
  std::string ArchiveComment;
  bool ZipMode = false;
  // Unzip mode: run on the GUI thread once the unpacking has ended, whatever its outcome,
  // before the window shows that end.
  std::function<void()> WhenExtracted;

 protected:
  void Execute() override;

 private:
  void Zip();
  void Unzip();
  // The files to pack: their full paths and their names in the archive.
  std::vector<std::pair<std::string, std::string>> CollectFiles() const;
  void ShowBox(const std::string& text, const std::string& caption);
  // A failure on the error line (cause: the file and the system's reason), and in a box under
  // what failed.
  void ShowFailure(const std::string& what, const std::string& cause, const std::string& caption);
};

// An archive refused for what it holds: the text says why, the caption heads its box.
class EArchiveRefused : public Exception {
 public:
  EArchiveRefused(const std::string& text, std::string caption) : Exception(text), Caption(std::move(caption)) {}
  std::string Caption;
};

// Unpacks archiveFile, which must carry comment, into folder, replacing files of the same name;
// files the archive does not hold stay, except capture files, which are set aside into the
// folder's "Recovered/" as the start's repair does (SetAsideCaptureFiles) so that the catalog is
// the archive's, as are capture files the archive holds under the same name with other bytes, and the folder's "Thumbs" goes (no archive holds thumbnails). Archives with an entry that is absolute, climbs out with "..", is a link, would
// land outside the folder or where a file or folder of the other kind is, with an entry larger
// than maxEntrySize or entries that together do not fit the free space are refused before
// anything is written (EArchiveRefused); an entry that holds more than its header says is
// refused when it does. Every entry is unpacked beside the folder
// (ExtractionStagingFolder) before the first one moves in under a journal, so that an
// interrupted run leaves the folder as it was or, at the next start, as a whole run leaves it.
// progress gets -1 when the unpacking starts, then the percentage before each entry and 100 once
// all are unpacked, before the journal; what it throws ends the restore there, with the folder
// as it was.
void ExtractArchive(const std::string& archiveFile, const std::string& folder, const std::string& comment,
                    std::int64_t maxEntrySize, const std::function<void(int)>& progress);
// The steps of a restore, in their order; each is reached once its work is done. The writes
// into the staging folder also go through the atomic writer's steps (SetAtomicWriteStepHook).
enum class TExtractStep {
  Checked,          // every entry is checked against the folder: nothing is written yet
  EntryUnpacked,    // one more file of the archive is in the staging folder (once for each)
  JournalWritten,   // every entry is staged and the journal is on disk: the moves begin
  ThumbnailsAside,  // the folder's thumbnails are moved into the staging folder
  CapturesAside,    // the capture files the archive does not hold are set aside (when there are any)
  EntryMoved,       // one more staged file or folder is in its place in the folder (once for each)
};
// Called at every step of every restore from now on, on the thread that restores, also when a
// start finishes an interrupted one; an empty function removes it. Tests stop a restore between
// its steps.
void SetExtractStepHook(std::function<void(TExtractStep)> hook);

// Where ExtractArchive unpacks the entries for folder: a hidden folder beside it.
std::string ExtractionStagingFolder(const std::string& folder);
// At start, before the catalog in folder is loaded: finishes an extraction whose journal was
// written (true: the catalog is the restored one and its thumbnails are to be made), and
// removes one that was still unpacking.
bool FinishInterruptedExtraction(const std::string& folder);
// Whether a restore into folder has written its journal: its files are in place, or are to be
// moved in by the next start, until DropFinishedExtraction. False after a restore that was
// stopped or refused before its files moved in, which left the folder as it was.
bool ExtractionMovingIn(const std::string& folder);
// Removes the journal and the staging folder of an extraction whose files are all in place,
// once the restored catalog is loaded and its thumbnails are made.
void DropFinishedExtraction(const std::string& folder);

// The comment of every catalog archive.
inline constexpr const char* kCatalogArchiveComment = "Ravelo";

// Saves the catalog, then packs the whole capture folder into archiveFile under the progress
// window. A catalog that cannot be saved is reported and nothing is packed.
void SaveCatalogArchive(const std::string& archiveFile);
// Unpacks archiveFile into the capture folder under the progress window and loads the catalog
// again (ReloadCatalogTables), whatever the job's outcome, as soon as the unpacking ends: then
// showCatalog puts it on screen, before the window shows the end. What the reload has to tell
// comes once the window has closed, in boxes over owner when one is given, unless exitAsked then
// says that the user has asked the program to end: the captures set aside are in the day's log,
// and the next start names them.
void LoadCatalogArchive(const std::string& archiveFile, const std::function<void()>& showCatalog = {},
                        const std::function<bool()>& exitAsked = {}, QWidget* owner = nullptr);
// Empties both live tables and loads them from their files; the Path of every capture then
// names its file in this capture folder (an archive may come from another machine). It shows
// nothing: the function it returns tells in boxes what went wrong and the capture files set
// aside, over owner when one is given, to be called once the catalog is on screen.
[[nodiscard]] std::function<void()> ReloadCatalogTables(QWidget* owner = nullptr);

}  // namespace ravelo
