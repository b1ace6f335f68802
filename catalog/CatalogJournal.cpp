#include "catalog/CatalogJournal.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/SystemError.h"
#include "tables/Zormemtable.h"

namespace ravelo {
namespace {

// The journal's lines: its first names the table file it follows, each other one a change.
//   Ravelo journal 1 <device> <inode> <size> <seconds> <nanoseconds>
//   S <n> <0|1>     capture n ticked or unticked
//   A <0|1>         every capture ticked or unticked
//   D <n>           capture n deleted
//   P <n> <path>    capture n's image is the file at path (to the end of the line)
constexpr std::string_view kHeaderWord = "Ravelo journal 1";

// The first line of a journal that follows the table file as it is now; a missing file has
// an identity of its own.
std::string Header(const std::string& screensDatPath) {
  struct stat st {};
  if (::stat(screensDatPath.c_str(), &st) != 0) return std::string(kHeaderWord) + " none";
  return std::string(kHeaderWord) + " " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
         std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
         std::to_string(st.st_mtim.tv_nsec);
}

// The first line of the file open at fd, without its end; empty when there is none.
std::string FirstLine(int fd, std::size_t longest) {
  std::string line(longest + 1, '\0');
  const ssize_t n = ::pread(fd, line.data(), line.size(), 0);
  line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t end = line.find('\n');
  return end == std::string::npos ? std::string() : line.substr(0, end);
}

// Makes the folder's entry of a new file last through a power cut.
void SyncFolder(const std::string& path) {
  const int fd = ::open(ExtractFilePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool ReadInt(std::string_view& text, int& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// A thumbnail made before its image was replaced shows the old picture: it goes, and the strip
// makes it again.
void DropStaleThumbnail(int n, const std::string& image) {
  struct stat picture {}, thumbnail {};
  const std::string thumb = ThumbnailFileName(n);
  if (::stat(image.c_str(), &picture) != 0 || ::stat(thumb.c_str(), &thumbnail) != 0) return;
  const auto older = [](const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
  };
  if (older(thumbnail.st_mtim, picture.st_mtim)) DeleteCatalogFile(thumb);
}

// Applies one change; false for a line that is not one.
bool Apply(std::string_view line, TzorCustomMemTable& screens, TzorCustomMemTable& extra) {
  if (line.size() < 2 || line[1] != ' ') return false;
  const char kind = line.front();
  line.remove_prefix(2);
  int n = 0, value = 0;
  CatalogStore store(screens, extra);
  switch (kind) {
    case 'S':
      if (!ReadInt(line, n) || !ReadInt(line, value) || !line.empty()) return false;
      if (store.Locate(n)) store.SetSelected(value != 0);
      return true;
    case 'A':
      if (!ReadInt(line, value) || !line.empty()) return false;
      SetAllSelected(screens, value != 0);
      return true;
    case 'D':
      if (!ReadInt(line, n) || !line.empty()) return false;
      DeleteImage(screens, extra, n);
      return true;
    case 'P':
      if (!ReadInt(line, n) || line.size() < 2 || line.front() != ' ') return false;
      line.remove_prefix(1);
      if (store.Locate(n)) {
        store.SetPath(std::string(line));
        DropStaleThumbnail(n, std::string(line));
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string CatalogJournalPath(const std::string& screensDatPath) {
  return ExtractFilePath(screensDatPath) + "Screens.jrn";
}

TCatalogJournal::TCatalogJournal(std::string screensDatPath)
    : screensDatPath_(std::move(screensDatPath)), path_(CatalogJournalPath(screensDatPath_)) {}

void TCatalogJournal::Selected(int n, bool value) {
  Append("S " + std::to_string(n) + (value ? " 1\n" : " 0\n"));
}

void TCatalogJournal::AllSelected(bool value) { Append(value ? "A 1\n" : "A 0\n"); }

void TCatalogJournal::Deleted(const std::vector<int>& indices) {
  std::string lines;
  for (int n : indices) lines += "D " + std::to_string(n) + "\n";
  if (!lines.empty()) Append(lines);
}

void TCatalogJournal::PathChanged(int n, const std::string& path) {
  // The program's own paths never hold one, but a line must not end inside a path.
  if (path.find('\n') != std::string::npos)
    throw Exception(FileErrorText("Cannot write file", path_, SystemErrorText(EINVAL)));
  Append("P " + std::to_string(n) + " " + path + "\n");
}

void TCatalogJournal::Clear() {
  // A journal left behind follows a table file that is no more: it is never replayed.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
    LogLine(FileErrorText("Cannot remove file", path_, errno));
}

void TCatalogJournal::Append(const std::string& lines) {
  const std::string header = Header(screensDatPath_);
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError<Exception>("Cannot create file", path_);
  std::string text = lines;
  const bool fresh = FirstLine(fd, header.size()) != header;
  if (fresh) text = header + "\n" + lines;
  const bool written = (!fresh || ::ftruncate(fd, 0) == 0) && ::lseek(fd, 0, SEEK_END) >= 0 && WriteAll(fd, text) &&
                       ::fdatasync(fd) == 0;
  const int code = errno;
  ::close(fd);
  if (!written) throw Exception(FileErrorText("Cannot write file", path_, code));
  if (fresh) SyncFolder(path_);
}

int ReplayCatalogJournal(TzorCustomMemTable& screens, TzorCustomMemTable& extra, const std::string& screensDatPath) {
  if (!screens.FailedLoadFile().empty()) return 0;
  std::string text;
  if (!ReadWholeFile(CatalogJournalPath(screensDatPath), text)) return 0;
  const std::string header = Header(screensDatPath);
  if (text.compare(0, header.size() + 1, header + "\n") != 0) return 0;
  int applied = 0;
  std::string_view rest = std::string_view(text).substr(header.size() + 1);
  for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    if (!Apply(rest.substr(0, end), screens, extra)) break;
    ++applied;
    rest.remove_prefix(end + 1);
  }
  return applied;
}

}  // namespace ravelo
