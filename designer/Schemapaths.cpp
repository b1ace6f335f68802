/*
 * Turns file names stored in schema and component files into paths that may be opened, and reads
 * the files they name. DataFolderFile and ResolvePicturePath join a stored name to the user data
 * folder, then to the program folder, and return the first path that RegularFileInside accepts.
 * That check compares real locations, links followed, with the help of RealFolder, whose cache is
 * shared between threads behind a mutex. LoadLayerPicture does no such lookup: it takes its path
 * as given and decodes the bytes by extension.
 */
#include "designer/Schemapaths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/StringList.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/JpgImg.h"
#include "imaging/Pngcodec.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// Compares whole parts between separators of either kind, so "a/../b" and "..\b" are found while
// "a..b" is not.
bool HasParentPart(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    // The last part has no separator after it, so its end is capped at the size; start then
    // becomes size + 1, which ends the loop.
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The real location of folder, empty when it has none. A layer names files in the same few
// folders again and again, so each folder's location is kept while the folder stays the same
// directory; a folder that has become another one is looked up again.
fs::path RealFolder(const std::string& folder) {
  // stat follows links, so a link that now points to another directory shows another device or
  // inode and misses the cache.
  struct stat now {};
  if (::stat(folder.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) return {};
  struct TKnown {
    dev_t device;
    ino_t inode;
    fs::path real;
  };
  static std::mutex mutex;
  static std::map<std::string, TKnown> known;
  std::lock_guard lock(mutex);
  if (const auto it = known.find(folder);
      it != known.end() && it->second.device == now.st_dev && it->second.inode == now.st_ino)
    return it->second.real;
  std::error_code error;
  fs::path real = fs::canonical(folder, error);
  // A failed lookup is not kept, so the next call tries again.
  if (error) return {};
  known.insert_or_assign(folder, TKnown{now.st_dev, now.st_ino, real});
  return real;
}

// The real location of path, empty when it has none: its folder's real location and its name,
// unless the name itself is a link.
fs::path RealFile(const std::string& path) {
  const fs::path given(path);
  struct stat link {};
  std::error_code error;
  // lstat looks at the name itself. When it is no link, only the folder needs resolving, which the
  // cache usually answers; a link, a bare name, "." or ".." goes through canonical, which gives an
  // empty path on error.
  if (::lstat(path.c_str(), &link) != 0 || S_ISLNK(link.st_mode) || !given.has_parent_path() ||
      !given.has_filename() || given.filename() == "." || given.filename() == "..")
    return fs::canonical(given, error);
  const fs::path folder = RealFolder(given.parent_path().string());
  return folder.empty() ? fs::path() : folder / given.filename();
}

// True when path names a regular file within the size cap whose real location lies inside
// folder.
bool RegularFileInside(const std::string& path, const std::string& folder) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > kMaxLayerFileBytes) return false;
  const fs::path real = RealFile(path);
  if (real.empty()) return false;
  const fs::path base = RealFolder(folder);
  if (base.empty()) return false;
  // The paths are compared part by part, not by characters: for the base /data/Pics,
  // /data/Pics/a.bmp is inside, but /data/Pics2/a.bmp differs at the second name and is refused.
  // The second condition refuses the base folder itself.
  const auto [baseEnd, realAt] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  return baseEnd == base.end() && realAt != real.end();
}

// The first of the user data folder and the program folder that holds relative as a regular
// file inside it.
std::string FindInDataFolders(const std::string& relative) {
  // The user's copy wins over the program's. A file that fails the check does not end the search.
  // Roots are joined without a separator, so they must end in "/".
  for (const std::string& root : {UserDataDir(), GetAppFolder()}) {
    if (root.empty()) continue;
    const std::string path = root + relative;
    if (RegularFileInside(path, root)) return path;
  }
  return {};
}

}  // namespace

// "C:\Pics\a.bmp" gives "a.bmp"; a path ending in a separator gives an empty name.
std::string StoredFileName(std::string_view storedPath) {
  const std::size_t at = storedPath.find_last_of("/\\");
  return std::string(at == std::string_view::npos ? storedPath : storedPath.substr(at + 1));
}

std::string DataFolderFile(std::string_view folder, std::string_view storedPath) {
  // Called for its effect on disk only; the folder it returns is not used.
  if (!UserDataDir().empty()) UserSubFolder(folder);
  const std::string name = StoredFileName(storedPath);
  if (name.empty() || name == "." || name == "..") return {};
  const std::string sub = std::string(folder) + "/";
  for (const std::string& root : {UserDataDir(), GetAppFolder()}) {
    if (root.empty()) continue;
    const std::string path = root + sub + name;
    // The limit is the sub-folder, not the root, so a link that leads to another folder of the
    // same root is refused.
    if (RegularFileInside(path, root + sub)) return path;
  }
  return {};
}

std::string ResolvePicturePath(std::string_view storedPath) {
  if (storedPath.empty() || HasParentPart(storedPath)) return {};
  if (storedPath.front() == '/') return RegularFileInside(std::string(storedPath), "/") ? std::string(storedPath) : "";
  // A bare name such as "a.bmp" or a drive path such as "C:\Pics\a.bmp" stops here.
  if (storedPath.front() != '.' && storedPath.front() != '\\') return {};
  // ".\Pics\a.bmp" becomes "./Pics/a.bmp" and then "Pics/a.bmp", ready to follow a root. A name
  // such as ".hidden/a.bmp" keeps its dot.
  std::string relative(storedPath);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  while (relative.starts_with("./") || relative.starts_with("/")) relative.erase(0, relative.front() == '/' ? 1 : 2);
  if (relative.empty() || relative == ".") return {};
  return FindInDataFolders(relative);
}

bool ReadBoundedFile(const std::string& path, std::int64_t maxBytes, std::string& bytes) {
  // O_NONBLOCK lets the open of a FIFO return at once. Type and size are then taken from the
  // descriptor, so they describe the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (st.st_size > maxBytes)
    error = EFBIG;
  if (error == 0) {
    // The size seen by fstat fixes how much is read; bytes appended later are left out. After a
    // failed read the buffer is partly filled, so callers must use it only on true.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (error == 0 && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0)
        done += static_cast<std::size_t>(n);
      else
        error = n < 0 ? errno : EIO;  // the file shrank while it was read
    }
  }
  ::close(fd);
  // Set after close, which may change errno itself.
  errno = error;
  return error == 0;
}

namespace {

QImage ReadLayerPicture(const std::string& path) {
  const std::string extension = UpperCase(ExtractFileExt(path));
  if (extension == ".WMF" || extension == ".EMF") throw EInvalidGraphic("Metafile pictures are not supported");
  if (extension != ".BMP" && extension != ".PNG" && extension != ".JPG" && extension != ".JPEG" &&
      extension != ".ICO" && extension != ".GIF")
    throw EInvalidGraphic("Unknown picture file extension (" + (extension.empty() ? std::string(".") : extension) + ")");
  std::string bytes;
  if (!ReadBoundedFile(path, kMaxLayerFileBytes, bytes)) ThrowFileError<EInvalidGraphic>("Cannot read picture", path);
  if (extension == ".BMP") return BmpToImage(DecodeBmp(bytes));
  if (extension == ".PNG") {
    TPngPicture png;
    png.LoadFromMemory(bytes);
    return png.ToImage();
  }
  if (extension == ".JPG" || extension == ".JPEG") {
    TJPEGImage jpeg;
    jpeg.LoadFromMemory(bytes);
    return jpeg.Picture();
  }
  // Only ICO and GIF get this far.
  return DecodeWithQt(bytes);
}

}  // namespace

QImage LoadLayerPicture(const std::string& path) {
  return CachedPictureFile(path, [&path] { return ReadLayerPicture(path); });
}

}  // namespace ravelo
