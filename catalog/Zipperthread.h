#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/Progressthread.h"
#include "foundation/StringList.h"
#include "imaging/Rawrgb.h"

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
  // Unzip mode: the folder that receives the entries, replacing files of the same name.
  // Archives with an entry that is absolute, climbs out with "..", is a link or would land
  // outside the folder are refused before anything is written, and so are archives with an
  // entry larger than MaxEntrySize or entries that together do not fit the free space. Each
  // entry streams into a temporary file that replaces its target only once it is whole; an
  // entry that holds more than its header says is refused when it does.
  std::string ExtractFolder;
  std::int64_t MaxEntrySize = kMaxArchiveEntrySize;
  // Written as the archive's comment when zipping; when unzipping, the archive must carry
  // exactly this comment.
  std::string ArchiveComment;
  bool ZipMode = false;

 protected:
  void Execute() override;

 private:
  void Zip();
  void Unzip();
  // The files to pack: their full paths and their names in the archive.
  std::vector<std::pair<std::string, std::string>> CollectFiles() const;
  void ShowBox(const std::string& text, const std::string& caption);
};

// The comment of every catalog archive.
inline constexpr const char* kCatalogArchiveComment = "Ravelo";

// Saves the catalog, then packs the whole capture folder into archiveFile under the progress
// window. A catalog that cannot be saved is reported and nothing is packed.
void SaveCatalogArchive(const std::string& archiveFile);
// Unpacks archiveFile into the capture folder under the progress window, then loads the
// catalog again (ReloadCatalogTables), whatever the job's outcome.
void LoadCatalogArchive(const std::string& archiveFile);
// Empties both live tables and loads them from their files; the Path of every capture then
// names its file in this capture folder (an archive may come from another machine).
void ReloadCatalogTables();

}  // namespace ravelo
