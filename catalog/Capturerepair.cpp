#include "catalog/Capturerepair.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <exception>
#include <new>
#include <string_view>
#include <sys/stat.h>

#include "catalog/CatalogStore.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/Log.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Pictureformats.h"
#include "tables/Zormemtable.h"

namespace ravelo {
namespace {

constexpr std::string_view kCapturePrefix = "Capture_";

// The n of "Capture_<n>.bmp" or "Capture_<n>.png", written as CaptureFileName writes it; -1
// for any other name.
int CaptureIndexOfName(std::string_view name) {
  if (name.size() <= kCapturePrefix.size() + 4 || name.substr(0, kCapturePrefix.size()) != kCapturePrefix) return -1;
  const std::string_view extension = name.substr(name.size() - 4);
  if (extension != ".bmp" && extension != ".png") return -1;
  const std::string_view digits = name.substr(kCapturePrefix.size(), name.size() - kCapturePrefix.size() - 4);
  if (digits.size() > 1 && digits.front() == '0') return -1;
  int n = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc() && end == digits.data() + digits.size() ? n : -1;
}

// The ImgIndex of every row, ascending.
std::vector<int> RowIndices(TzorCustomMemTable& screens) {
  std::vector<int> indices;
  CatalogStore store(screens);
  indices.reserve(static_cast<std::size_t>(store.Count()));
  for (store.First(); !store.AtEnd(); store.Next()) indices.push_back(store.ImgIndex());
  std::sort(indices.begin(), indices.end());
  return indices;
}

TDateTime FileTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Now();
  return FromUnixTime(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
}

// What a file that no row holds turns out to be.
enum class TFileState { Whole, Damaged, Unreadable };

TFileState ReadCapture(const std::string& path, QImage& picture) {
  try {
    picture = LoadPictureFile(path);
    return picture.isNull() ? TFileState::Damaged : TFileState::Whole;
  } catch (const EFileError&) {
    LogCurrentException("Reading " + path + " at start");
    return TFileState::Unreadable;
  } catch (const std::bad_alloc&) {
    LogCurrentException("Reading " + path + " at start");
    return TFileState::Unreadable;
  } catch (const std::exception&) {
    return TFileState::Damaged;
  }
}

void TakeIn(TzorCustomMemTable& screens, const TCaptureFile& file, const QImage& picture) {
  CaptureRow row;
  row.ImgIndex = file.ImgIndex;
  row.Date = FileTime(file.Path);
  row.Path = file.Path;
  row.Width = picture.width();
  row.Height = picture.height();
  CatalogStore(screens).Append(row);
  try {
    MakeThumbnail(picture, file.ImgIndex, false);
  } catch (const std::exception&) {
    // The strip makes it when the row is first shown.
    LogCurrentException("Making the thumbnail of " + file.Path + " at start");
  }
}

}  // namespace

std::vector<TCaptureFile> ListCaptureFiles(const std::string& folder) {
  std::vector<TCaptureFile> files;
  const std::string base = FolderWithSlash(folder);
  DIR* dir = ::opendir(base.c_str());
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir)) {
    const int n = CaptureIndexOfName(entry->d_name);
    if (n < 0) continue;
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      regular = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) files.push_back({n, base + entry->d_name});
  }
  ::closedir(dir);
  return files;
}

TCaptureRepair RepairInterruptedStores(TzorCustomMemTable& screens, const std::string& screensDatPath,
                                       TzorCustomStreamFormat* format, std::vector<TCaptureFile> files) {
  TCaptureRepair repair;
  if (!screens.FailedLoadFile().empty() || files.empty()) return repair;
  const std::vector<int> rows = RowIndices(screens);
  std::erase_if(files, [&rows](const TCaptureFile& file) {
    return std::binary_search(rows.begin(), rows.end(), file.ImgIndex);
  });
  // Of two files of one index, the first by name is taken in.
  std::sort(files.begin(), files.end(), [](const TCaptureFile& a, const TCaptureFile& b) {
    return a.ImgIndex != b.ImgIndex ? a.ImgIndex < b.ImgIndex : a.Path < b.Path;
  });
  for (const TCaptureFile& file : files) {
    if (!repair.Adopted.empty() && repair.Adopted.back() == file.ImgIndex) continue;
    QImage picture;
    switch (ReadCapture(file.Path, picture)) {
      case TFileState::Whole:
        TakeIn(screens, file, picture);
        repair.Adopted.push_back(file.ImgIndex);
        break;
      case TFileState::Damaged:
        if (DeleteCatalogFile(file.Path)) repair.Removed.push_back(file.Path);
        DeleteCatalogFile(ThumbnailFileName(file.ImgIndex));
        break;
      case TFileState::Unreadable:
        break;
    }
  }
  if (!repair.Adopted.empty()) screens.SaveToFileViaFormat(screensDatPath, format);
  return repair;
}

TStartCaptureRepair::TStartCaptureRepair()
    : screensDatPath_(ScreensDatPath()), listing_(std::async(std::launch::async, ListCaptureFiles, ScreensFolder())) {}

void TStartCaptureRepair::Run(TzorCustomMemTable& screens, TzorCustomStreamFormat* format) {
  try {
    const TCaptureRepair repair = RepairInterruptedStores(screens, screensDatPath_, format, listing_.get());
    std::vector<std::string> lines;
    for (int n : repair.Adopted)
      lines.push_back("Capture " + std::to_string(n) + ", whose store was interrupted, taken into the catalog");
    for (const std::string& path : repair.Removed) lines.push_back(path + ", not a whole picture, removed");
    if (!lines.empty()) TLog(DebugFolder()).WriteLines(lines);
  } catch (const std::exception&) {
    LogCurrentException("Taking in the captures of interrupted stores");
  }
}

}  // namespace ravelo
