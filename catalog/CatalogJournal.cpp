#include "catalog/CatalogJournal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "catalog/CatalogStore.h"
#include "catalog/Capturerepair.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "tables/Zormemtable.h"

namespace ravelo {
namespace {

// The journal's lines: its first names the table file it follows, each other one a change.
//   Ravelo journal 3 <size> <crc>
//   S <n> <0|1>     capture n ticked or unticked
//   A <0|1>         every capture ticked or unticked
//   D <n>           capture n deleted
//   P <n> <path>    capture n's image is the file at path (to the end of the line)
// The file is named by its bytes alone, their number and CRC-32, which a copy of the folder, a
// mount under another device or a file system that keeps whole seconds leave as they are.
// Earlier versions also named its time of change: "Ravelo journal 2 <size> <seconds>
// <nanoseconds> <crc>", which still follows a file of that size and CRC-32 whatever its time,
// and "Ravelo journal 1 <device> <inode> <size> <seconds> <nanoseconds>", which follows the
// file when all but the device agree.
constexpr std::string_view kJournalWord = "Ravelo journal ";
constexpr std::string_view kHeaderWord = "Ravelo journal 3";
constexpr std::string_view kSecondHeaderWord = "Ravelo journal 2 ";
constexpr std::string_view kEarlierHeaderWord = "Ravelo journal 1 ";
// No first line of a journal is longer.
constexpr std::size_t kLongestHeader = 160;

// The CRC-32 of the file's bytes, read once for each state of the file (as stat tells it) that
// this process meets: a change costs no more than a stat while the file stays as it is.
// Nothing, with errno set, when the file cannot be read.
std::optional<std::uint32_t> ContentCheck(const std::string& path, const struct stat& st) {
  struct TChecked {
    dev_t Device;
    ino_t Inode;
    off_t Size;
    timespec Changed;
    std::uint32_t Crc;
  };
  static std::mutex lock;
  static std::optional<TChecked> last;
  const auto same = [&st](const TChecked& c) {
    return c.Device == st.st_dev && c.Inode == st.st_ino && c.Size == st.st_size &&
           c.Changed.tv_sec == st.st_mtim.tv_sec && c.Changed.tv_nsec == st.st_mtim.tv_nsec;
  };
  {
    const std::lock_guard<std::mutex> hold(lock);
    if (last && same(*last)) return last->Crc;
  }
  uLong crc = crc32(0, nullptr, 0);
  if (!ReadFileInPieces(path, [&crc](std::string_view piece) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
      }))
    return std::nullopt;  // not remembered: the file may be readable next time
  const std::lock_guard<std::mutex> hold(lock);
  last = TChecked{st.st_dev, st.st_ino, st.st_size, st.st_mtim, static_cast<std::uint32_t>(crc)};
  return last->Crc;
}

// The first line of a journal that follows the table file as it is now; a missing file has
// an identity of its own. Nothing, with errno set, for a file that is there but cannot be
// read: no journal can be tied to it, nor found to follow it.
std::optional<std::string> Header(const std::string& screensDatPath) {
  struct stat st {};
  if (::stat(screensDatPath.c_str(), &st) != 0)
    return errno == ENOENT ? std::optional(std::string(kHeaderWord) + " none") : std::nullopt;
  const std::optional<std::uint32_t> check = ContentCheck(screensDatPath, st);
  if (!check) return std::nullopt;
  return std::string(kHeaderWord) + " " + std::to_string(st.st_size) + " " + std::to_string(*check);
}

// Whether a journal of the second version, whose first line after its word is fields, follows
// the table file whose current first line is header: the same size and CRC-32.
bool SecondFollows(std::string_view fields, const std::string& header) {
  const std::size_t sizeEnd = fields.find(' ');
  const std::size_t crcStart = fields.rfind(' ');
  if (sizeEnd == std::string_view::npos || crcStart == sizeEnd) return false;
  return header == std::string(kHeaderWord) + " " + std::string(fields.substr(0, sizeEnd)) +
                       std::string(fields.substr(crcStart));
}

// Whether a journal whose first line is firstLine follows the table file as it is now, whose
// first line is header.
bool Follows(std::string_view firstLine, const std::optional<std::string>& header, const std::string& screensDatPath) {
  if (firstLine.starts_with(kSecondHeaderWord))
    return header && SecondFollows(firstLine.substr(kSecondHeaderWord.size()), *header);
  if (!firstLine.starts_with(kEarlierHeaderWord)) return header && firstLine == *header;
  struct stat st {};
  if (::stat(screensDatPath.c_str(), &st) != 0) return false;
  firstLine.remove_prefix(kEarlierHeaderWord.size());
  const std::size_t device = firstLine.find(' ');
  return device != std::string_view::npos &&
         firstLine.substr(device + 1) == std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                                             std::to_string(st.st_mtim.tv_sec) + " " +
                                             std::to_string(st.st_mtim.tv_nsec);
}

// At most count bytes from the start of the file open at fd.
std::string FirstBytes(int fd, std::size_t count) {
  std::string bytes(count, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// The first line of the file open at fd, without its end; empty when there is none.
std::string FirstLine(int fd, std::size_t longest) {
  const std::string line = FirstBytes(fd, longest + 1);
  const std::size_t end = line.find('\n');
  return end == std::string::npos ? std::string() : line.substr(0, end);
}

// Whether bytes, the start of a file, may be the start of a journal: a file whose first line
// is not one is never cut short, whatever it holds.
bool JournalStart(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kJournalWord.size());
  return bytes.substr(0, n) == kJournalWord.substr(0, n);
}

// Moves a file that is not a journal out of the journal's way and says where it went, or why
// it stays; the change is not made.
[[noreturn]] void ThrowForeignJournal(const std::string& path) {
  const std::string to = SetAside(path);
  if (to.empty())
    throw Exception(TranslateFormat("Messages.GiornaleEstraneoNonSpostato",
                                    "Il file \"{0}\" non \xC3\xA8 un giornale del catalogo e non \xC3\xA8 stato "
                                    "possibile spostarlo: la modifica non \xC3\xA8 stata fatta. {1}",
                                    {path, SystemErrorText(errno)}));
  throw Exception(TranslateFormat("Messages.GiornaleEstraneo",
                                  "Il file \"{0}\" non \xC3\xA8 un giornale del catalogo: \xC3\xA8 stato spostato in "
                                  "\"{1}\" e la modifica non \xC3\xA8 stata fatta. Riprovare.",
                                  {path, to}));
}

// Where the last whole line of the file open at fd ends (its size when it ends in a line
// break, 0 when it has none); -1, with errno set, when it cannot be read.
off_t WholeLinesEnd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  char piece[4096];
  for (off_t end = st.st_size; end > 0;) {
    const off_t from = end > static_cast<off_t>(sizeof piece) ? end - static_cast<off_t>(sizeof piece) : 0;
    const ssize_t n = ::pread(fd, piece, static_cast<std::size_t>(end - from), from);
    if (n != end - from) {
      if (n >= 0) errno = EIO;
      return -1;
    }
    for (ssize_t i = n; i > 0; --i)
      if (piece[i - 1] == '\n') return from + i;
    end = from;
  }
  return 0;
}

std::function<int(int)>& JournalFlush() {
  static auto* flush = new std::function<int(int)>(::fdatasync);
  return *flush;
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
  // A link at the journal's name was never written through: it stays as the user left it.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    LogLine("The link " + path_ + " is not a catalog journal: it is kept");
    return;
  }
  // A journal left behind follows a table file that is no more: it is never replayed.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
    LogLine(FileErrorText("Cannot remove file", path_, errno));
}

void TCatalogJournal::Append(const std::string& lines) {
  // A table file that cannot be read cannot be told from another: the journal, whichever file
  // it follows, stays as it is, and the change is not made.
  const std::optional<std::string> header = Header(screensDatPath_);
  if (!header) ThrowFileError<Exception>("Cannot open file", screensDatPath_);
  // A link is never followed: what it names may be any file of the user's.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError<Exception>("Cannot create file", path_);
  if (!JournalStart(FirstBytes(fd, kJournalWord.size()))) {
    ::close(fd);
    ThrowForeignJournal(path_);
  }
  const bool fresh = !Follows(FirstLine(fd, kLongestHeader), header, screensDatPath_);
  const std::string text = fresh ? *header + "\n" + lines : lines;
  struct stat st {};
  if (fresh && ::fstat(fd, &st) == 0 && st.st_size > 0)
    LogLine("The catalog journal " + path_ + " follows an earlier " + ExtractFileName(screensDatPath_) +
            ", which holds its changes: it starts anew");
  // The lines go after the last whole one: never onto a line an earlier write left cut.
  const off_t end = fresh ? 0 : WholeLinesEnd(fd);
  bool written = end >= 0 && ::ftruncate(fd, end) == 0 && ::lseek(fd, end, SEEK_SET) == end && WriteAll(fd, text);
  written = written && JournalFlush()(fd) == 0;
  const int code = errno;
  // A change that is not on the disk whole is not recorded: what was written of it goes.
  if (!written && end >= 0 && (::ftruncate(fd, end) != 0 || ::fdatasync(fd) != 0))
    LogLine(FileErrorText("Cannot write file", path_, errno));
  ::close(fd);
  if (!written) throw Exception(FileErrorText("Cannot write file", path_, code));
  if (fresh) platform::SyncFolderOf(path_);
}

void SetCatalogJournalFlush(std::function<int(int)> flush) { JournalFlush() = std::move(flush); }

int ReplayCatalogJournal(TzorCustomMemTable& screens, TzorCustomMemTable& extra, const std::string& screensDatPath) {
  if (!screens.FailedLoadFile().empty()) return 0;
  const std::string path = CatalogJournalPath(screensDatPath);
  // A journal that is there but cannot be read (a link, which is never followed, or a file
  // the user may not read) holds changes the tables lack.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    ThrowFileError<Exception>("Cannot open file", path);
  }
  std::string text;
  if (!ReadWholeFile(path, text)) {
    if (errno == ENOENT) return 0;
    ThrowFileError<Exception>("Cannot open file", path);
  }
  const std::size_t headerEnd = text.find('\n');
  if (headerEnd == std::string::npos ||
      !Follows(std::string_view(text).substr(0, headerEnd), Header(screensDatPath), screensDatPath)) {
    if (!text.empty())
      LogLine("The catalog journal " + path + " does not follow " + screensDatPath + ": it is not replayed");
    return 0;
  }
  int applied = 0;
  std::string_view rest = std::string_view(text).substr(headerEnd + 1);
  for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    if (!Apply(rest.substr(0, end), screens, extra)) break;
    ++applied;
    rest.remove_prefix(end + 1);
  }
  if (rest.empty()) return applied;
  // The rest is not replayed: it goes, so that the next change is not written after it.
  LogLine("The catalog journal " + path + " stops after " + std::to_string(applied) +
          " changes at a line that is not one: " + std::to_string(rest.size()) + " bytes are not replayed");
  if (::truncate(path.c_str(), static_cast<off_t>(text.size() - rest.size())) != 0)
    LogLine(FileErrorText("Cannot write file", path, errno));
  return applied;
}

}  // namespace ravelo
