/*
 * Finds the program's and the user's folders and creates, flushes and tests folders. Lookups try
 * the environment or the system first and then fall back to a fixed or derived path. HomeFolder
 * underlies the per-user fallbacks, and RuntimeFolder may create the folder it returns. Failures
 * come back as an empty text, false or an error number, not as exceptions.
 */
#include "foundation/Folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

#include "foundation/Support/Supportstring.h"

namespace ravelo::platform {
namespace {

std::string EnvFolder(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // The XDG rules ignore relative paths.
  if (value && value[0] == '/') return value;
  return fallback;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ExecutablePath() {
  // Read once: the program's file does not move while it runs, and the paths of a layer's
  // pictures ask for its folder many times.
  static const std::string path = [] {
    char buf[PATH_MAX];
    // The link text comes without a terminating zero, so the string is built from the returned
    // length. A failed read is remembered as empty too.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n <= 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
  }();
  return path;
}

std::string ProgramFolder() {
  const std::string self = ExecutablePath();
  const auto slash = self.rfind('/');
  // A program directly below the root, or an unknown path, gives "/" instead of an empty text.
  return slash == std::string::npos || slash == 0 ? std::string("/") : self.substr(0, slash);
}

std::string ExecutableFileName() {
  const std::string self = ExecutablePath();
  const auto slash = self.rfind('/');
  return slash == std::string::npos ? self : self.substr(slash + 1);
}

std::string UserAppDataFolder() { return EnvFolder("XDG_DATA_HOME", HomeFolder() + "/.local/share"); }

std::string CommonAppDataFolder() { return "/var/lib"; }

std::string HomeFolder() {
  // An empty HOME counts as unset, so the account's entry is asked next.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

namespace {

std::string StandardFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location).toStdString();
}

}  // namespace

std::string DesktopFolder() { return StandardFolder(QStandardPaths::DesktopLocation); }

std::string PicturesFolder() { return StandardFolder(QStandardPaths::PicturesLocation); }

std::string DocumentsFolder() { return StandardFolder(QStandardPaths::DocumentsLocation); }

std::string RuntimeFolder() {
  const std::string runtime = EnvFolder("XDG_RUNTIME_DIR", "");
  // The variable alone is not enough: the folder it names must exist, or the fallback is tried.
  if (!runtime.empty() && IsDirectory(runtime)) return runtime;
  // Use the /tmp fallback only when it is our own private folder, never one planted by
  // another user.
  const std::string fallback = "/tmp/ravelo-runtime-" + std::to_string(::getuid());
  ::mkdir(fallback.c_str(), 0700);
  struct stat st {};
  // The result of mkdir is not needed, since an existing folder may serve as well. lstat does not
  // follow a symbolic link, so a link under this name is refused, as is a folder of another owner
  // or one open to group or others.
  if (::lstat(fallback.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
      (st.st_mode & 077) == 0)
    return fallback;
  const std::string home = HomeFolder() + "/.cache";
  ForceDirectories(home);
  return home;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading "/": "/a/b" makes "/a" and then "/a/b".
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    // EEXIST also covers a plain file in the way, which the last IsDirectory turns into false.
    if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(path);
}

void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "x.ini" gives ".", "/x.ini" gives "/" and "/a/x.ini" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool FolderFitsLimits(std::string_view folder, std::size_t maxCharacters, std::size_t maxBytes) {
  if (folder.size() > maxBytes || CharacterCount(folder) > maxCharacters) return false;
  // NAME_MAX counts bytes, so each name between slashes is measured in bytes, not characters.
  for (std::size_t start = 0; start < folder.size();) {
    const std::size_t end = std::min(folder.find('/', start), folder.size());
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

int FolderWriteError(const std::string& folder) {
  std::string existing = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  struct stat st {};
  // Climbs to the nearest existing parent while the error is ENOENT: with only "/a" present,
  // "/a/b/" is cut to "/a/". Another error ends the search, as does running out of path, so an
  // empty folder gives ENOENT.
  while (::stat(existing.c_str(), &st) != 0) {
    if (errno != ENOENT || existing.size() <= 1) return errno;
    existing.pop_back();
    existing.erase(existing.find_last_of('/') + 1);
  }
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // mkstemp replaces the X's in place with a unique name, so no existing file is touched and
  // unlink gets the name really made.
  std::string probe = existing + ".Ravelo.XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return errno;
  ::close(fd);
  return ::unlink(probe.c_str()) == 0 ? 0 : errno;
}

}  // namespace ravelo::platform
