#include "catalog/Capturerepair.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <exception>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/CatalogStore.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/Log.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/SystemError.h"
#include "imaging/Pictureformats.h"
#include "tables/Zormemtable.h"

namespace ravelo {
namespace {

constexpr std::string_view kCapturePrefix = "Capture_";

// The n of "Capture_<n>.bmp" or "Capture_<n>.png" (the extension in either case), n written as
// CaptureFileName writes it; -1 for any other name.
int CaptureIndexOfName(std::string_view name) {
  if (name.size() <= kCapturePrefix.size() + 4 || name.substr(0, kCapturePrefix.size()) != kCapturePrefix) return -1;
  const std::string extension = LowerCase(name.substr(name.size() - 4));
  if (extension != ".bmp" && extension != ".png") return -1;
  const std::string_view digits = name.substr(kCapturePrefix.size(), name.size() - kCapturePrefix.size() - 4);
  if (digits.size() > 1 && digits.front() == '0') return -1;
  int n = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc() && end == digits.data() + digits.size() ? n : -1;
}

// What the rows hold: the ImgIndex of every row and the file name of its image, each ascending.
struct TRows {
  std::vector<int> Indices;
  std::vector<std::string> Names;

  bool HoldIndex(int n) const { return std::binary_search(Indices.begin(), Indices.end(), n); }
  bool Name(const std::string& path) const {
    return std::binary_search(Names.begin(), Names.end(), ExtractFileName(path));
  }
};

TRows ReadRows(TzorCustomMemTable& screens) {
  TRows rows;
  CatalogStore store(screens);
  rows.Indices.reserve(static_cast<std::size_t>(store.Count()));
  rows.Names.reserve(static_cast<std::size_t>(store.Count()));
  for (store.First(); !store.AtEnd(); store.Next()) {
    rows.Indices.push_back(store.ImgIndex());
    rows.Names.push_back(ExtractFileName(store.Path()));
  }
  std::sort(rows.Indices.begin(), rows.Indices.end());
  std::sort(rows.Names.begin(), rows.Names.end());
  return rows;
}

TDateTime FileTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Now();
  return FromUnixTime(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
}

// The extension, without the dot, of the picture format the first bytes of path show; empty
// for any other content and for a file that cannot be read.
std::string ContentExtension(const std::string& path) {
  char head[8] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  const std::string_view bytes(head, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (bytes.substr(0, 2) == "BM") return "bmp";
  if (bytes == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "png";
  return {};
}

// The picture of path read as the format of extension; null when it does not read whole.
QImage ReadPicture(const std::string& path, const std::string& extension) {
  TPictureFormat format;
  if (extension.empty() || !FindPictureFormat(extension, format)) return {};
  try {
    return format.Load(path);
  } catch (const std::exception&) {
    LogCurrentException("Reading " + path + " at start");
    return {};
  }
}

// Renames from to to, never over a file already there; false (errno set) when it cannot.
bool RenameToFreeName(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a new link does not replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::string SetAside(const std::string& path) {
  const std::string folder = ExtractFilePath(path) + kRecoveredFolder;
  if (!ForceDirectories(folder)) {
    // A file of that name, not a folder, stands in the way.
    if (errno == EEXIST) errno = ENOTDIR;
  } else {
    const std::string name = ExtractFileName(path);
    for (int k = 0; k < 1000; ++k) {
      const std::string target =
          folder + (k == 0 ? name : FileNameWithoutExt(name) + "-" + std::to_string(k) + ExtractFileExt(name));
      if (RenameToFreeName(path, target)) return target;
      if (errno != EEXIST) break;
    }
  }
  const int error = errno;
  LogLine("Moving " + path + " aside: " + std::strerror(error));
  errno = error;
  return {};
}

namespace {

std::string UntoldListPath(const std::string& folder) { return FolderWithSlash(folder) + kRecoveredFolder + kUntoldList; }

// Marks, in the untold list, a file a restore set aside; the repair's have no mark.
constexpr std::string_view kByRestore = "restore";

// Adds a file just set aside to the untold list, by the names alone: a capture's name and the
// free name it took hold no space or line break.
void RecordUntold(const std::string& from, const std::string& to, bool byRestore) {
  const std::string line =
      ExtractFileName(from) + " " + ExtractFileName(to) + (byRestore ? " " + std::string(kByRestore) : "") + "\n";
  const int fd = ::open(UntoldListPath(ExtractFilePath(from)).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    LogLine("Listing " + from + " as set aside: " + std::strerror(errno));
  if (fd >= 0) ::close(fd);
}

// Moves path aside (listed as untold) and notes where it went, or that it stayed.
void SetAsideInto(TCaptureRepair& repair, const std::string& path, bool byRestore) {
  if (std::string to = SetAside(path); !to.empty()) {
    RecordUntold(path, to, byRestore);
    repair.SetAside.push_back({path, std::move(to), byRestore});
  } else {
    repair.Kept.push_back({path, errno});
  }
}

// Takes file in as the capture of its index when it reads as a whole picture, under its
// format's extension; false when it does not, or the name of that extension is taken.
bool TakeIn(TzorCustomMemTable& screens, const TCaptureFile& file) {
  const std::string extension = ContentExtension(file.Path);
  const QImage picture = ReadPicture(file.Path, extension);
  if (picture.isNull()) return false;
  const std::string path = ExtractFilePath(file.Path) + CaptureFileName(file.ImgIndex) + "." + extension;
  if (path != file.Path && !RenameToFreeName(file.Path, path)) return false;
  CaptureRow row;
  row.ImgIndex = file.ImgIndex;
  row.Date = FileTime(path);
  row.Path = path;
  row.Width = picture.width();
  row.Height = picture.height();
  CatalogStore(screens).Append(row);
  try {
    MakeThumbnail(picture, file.ImgIndex, false);
  } catch (const std::exception&) {
    // The strip makes it when the row is first shown.
    LogCurrentException("Making the thumbnail of " + path + " at start");
  }
  return true;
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
  const TRows rows = ReadRows(screens);
  std::erase_if(files, [&rows](const TCaptureFile& file) { return rows.Name(file.Path) || !FileExists(file.Path); });
  // Of two files of one index, the first by name is taken in.
  std::sort(files.begin(), files.end(), [](const TCaptureFile& a, const TCaptureFile& b) {
    return a.ImgIndex != b.ImgIndex ? a.ImgIndex < b.ImgIndex : a.Path < b.Path;
  });
  std::vector<int> emptied;  // the indices without a row whose file went aside
  for (const TCaptureFile& file : files) {
    // A file beside the one its capture's row names is never the capture.
    const bool held = rows.HoldIndex(file.ImgIndex);
    const bool second = held || (!repair.Adopted.empty() && repair.Adopted.back() == file.ImgIndex);
    if (!second && TakeIn(screens, file)) {
      repair.Adopted.push_back(file.ImgIndex);
      continue;
    }
    SetAsideInto(repair, file.Path, false);
    if (!second) emptied.push_back(file.ImgIndex);
  }
  // The thumbnail of a capture that went aside would otherwise be kept by the next capture of
  // its index.
  for (int n : emptied)
    if (std::find(repair.Adopted.begin(), repair.Adopted.end(), n) == repair.Adopted.end())
      DeleteCatalogFile(ThumbnailFileName(n));
  if (!repair.Adopted.empty()) {
    try {
      screens.SaveToFileViaFormat(screensDatPath, format);
    } catch (const std::exception&) {
      repair.Failure = std::current_exception();
    }
  }
  return repair;
}

namespace {

// The log's lines for the files a repair moved aside and those it could not, each with why.
void AddSetAsideLines(std::vector<std::string>& lines, const TCaptureRepair& repair, const std::string& why) {
  for (const TSetAsideFile& file : repair.SetAside) lines.push_back(file.From + ", " + why + ", moved to " + file.To);
  for (const TKeptFile& file : repair.Kept)
    lines.push_back(file.Path + ", " + why + ", left where it is: " + std::strerror(file.Error));
}

}  // namespace

TCaptureRepair SetAsideCaptureFiles(std::vector<TCaptureFile> files) {
  std::sort(files.begin(), files.end(), [](const TCaptureFile& a, const TCaptureFile& b) { return a.Path < b.Path; });
  TCaptureRepair repair;
  for (const TCaptureFile& file : files) SetAsideInto(repair, file.Path, true);
  // The box that tells of them names the first few and sends the user here for the rest.
  std::vector<std::string> lines;
  AddSetAsideLines(lines, repair, "set aside");
  if (!lines.empty()) TLog(DebugFolder()).WriteLines(lines);
  return repair;
}

std::vector<TSetAsideFile> UntoldSetAside(const std::string& folder) {
  std::vector<TSetAsideFile> files;
  std::string text;
  if (!ReadWholeFile(UntoldListPath(folder), text)) return files;
  const std::string base = FolderWithSlash(folder);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::size_t mark = line.find(' ', space + 1);
    const bool byRestore = mark != std::string::npos && std::string_view(line).substr(mark + 1) == kByRestore;
    const std::string to = line.substr(space + 1, mark == std::string::npos ? mark : mark - space - 1);
    TSetAsideFile file{base + line.substr(0, space), base + kRecoveredFolder + to, byRestore};
    if (FileExists(file.To)) files.push_back(std::move(file));
  }
  return files;
}

void ForgetUntoldSetAside(const std::string& folder) { DeleteCatalogFile(UntoldListPath(folder)); }

TStartCaptureRepair::TStartCaptureRepair()
    : folder_(ScreensFolder()),
      screensDatPath_(ScreensDatPath()),
      listing_(std::async(std::launch::async, ListCaptureFiles, folder_)) {}

TCaptureRepair TStartCaptureRepair::Run(TzorCustomMemTable& screens, TzorCustomStreamFormat* format) {
  std::vector<TSetAsideFile> earlier = UntoldSetAside(folder_);
  TCaptureRepair repair;
  try {
    repair = RepairInterruptedStores(screens, screensDatPath_, format, listing_.get());
  } catch (const std::exception&) {
    LogCurrentException("Taking in the captures of interrupted stores");
    repair.Failure = std::current_exception();
    return repair;
  }
  std::vector<std::string> lines;
  for (int n : repair.Adopted) lines.push_back("Capture " + std::to_string(n) + ", found without its row, taken into the catalog");
  AddSetAsideLines(lines, repair, "not a picture the catalog can take");
  if (repair.Failure)
    lines.push_back("The catalog with the captures taken in was not saved: " + ExceptionText(repair.Failure));
  if (!lines.empty()) TLog(DebugFolder()).WriteLines(lines);
  repair.SetAside.insert(repair.SetAside.begin(), earlier.begin(), earlier.end());
  return repair;
}

}  // namespace ravelo
