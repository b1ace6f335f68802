/*
 * Finds the program's and the user's folders, answers questions about files, takes paths apart,
 * lists folders by wildcard and builds file names from dates. The application's data folders are a
 * system folder joined with the executable's name and are created as they are asked for, so the
 * call itself touches the disk. The listings share one walk that splits a mask into folder and
 * pattern and tests the names with MatchesMask. Failed file queries come back as false, an empty
 * text or an empty list.
 */
#include "foundation/Support/Supportfiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Clock.h"
#include "foundation/Folders.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supporto.h"
#include "foundation/Support/Supportstring.h"

namespace ravelo {
namespace {

std::string CreatedFolder(std::string folder) {
  platform::ForceDirectories(folder);
  return folder;
}

int FoldChar(char c) { return std::toupper(static_cast<unsigned char>(c)); }

// Matches without recursion by remembering the last "*" only. When a later character fails, the
// star takes one more character of the name and matching resumes just behind it. With "abcb" and
// "*b" the star first takes "a" and "b" matches, but "c" is left over; the star then grows to
// "abc" and the last "b" ends both texts.
bool GlobMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldChar(pattern[p]) == FoldChar(name[n]))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

TSpecialFolderInfo GetSpecialFolderInfo(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::UserAppData: return {platform::UserAppDataFolder()};
    case SpecialFolder::CommonAppData: return {platform::CommonAppDataFolder()};
    case SpecialFolder::DesktopDirectory: return {platform::DesktopFolder()};
  }
  return {};
}

std::string GetAppFolder() { return WithTrailingSlash(platform::ProgramFolder()); }

std::string GetExeName() {
  const std::string name = platform::ExecutableFileName();
  const auto dot = name.rfind('.');
  // A dot in first place does not start an extension, so ".tool" stays whole while "tool.bin"
  // gives "tool".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The slash is added unconditionally, so sub comes without one at its end.
std::string GetAppSubFolder(std::string_view sub) { return GetAppFolder() + std::string(sub) + "/"; }

std::string GetUserAppDataFolder() { return WithTrailingSlash(GetSpecialFolderInfo(SpecialFolder::UserAppData).path); }

std::string GetAppDataFolder() { return CreatedFolder(GetUserAppDataFolder() + GetExeName() + "/"); }

std::string GetAppDataSubFolder(std::string_view sub) {
  return CreatedFolder(GetUserAppDataFolder() + GetExeName() + "/" + std::string(sub) + "/");
}

std::string GetCommonAppDataFolder() { return WithTrailingSlash(GetSpecialFolderInfo(SpecialFolder::CommonAppData).path); }

std::string GetCommonAppDataAppFolder() { return CreatedFolder(GetCommonAppDataFolder() + GetExeName() + "/"); }

std::string GetCurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // With an error code equivalent does not throw for a missing path but gives false.
  return std::filesystem::equivalent(a, b, ec);
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(a, ec);
  if (ec || std::filesystem::file_size(b, ec) != size || ec) return false;
  std::ifstream one(a, std::ios::binary), two(b, std::ios::binary);
  if (!one || !two) return false;
  constexpr std::size_t kBlock = 1 << 16;
  std::vector<char> x(kBlock), y(kBlock);
  for (;;) {
    one.read(x.data(), static_cast<std::streamsize>(kBlock));
    two.read(y.data(), static_cast<std::streamsize>(kBlock));
    // The count of the last read decides how much is compared. For files of 70000 bytes the first
    // round compares 65536 bytes and the second 4464. At exactly 65536 bytes the first round meets
    // no end yet, and a second one reads 0 bytes and finds it.
    const std::streamsize got = one.gcount();
    if (got != two.gcount() || !std::equal(x.data(), x.data() + got, y.data())) return false;
    // A short read ends both: at their ends, or at a read error.
    if (!one || !two) return one.eof() && two.eof();
  }
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) { return platform::ForceDirectories(path); }

std::string WithTrailingSlash(std::string folder) {
  // An empty text must stay empty: a slash alone would name the root folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string ExtractFilePath(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view path) {
  // The dot is looked for in the name alone, so "a.b/c" has no extension. A name such as ".rc" is
  // all extension here, and FileNameWithoutExt leaves nothing of it.
  const std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileNameWithoutExt(std::string_view path) {
  const std::string name = ExtractFileName(path);
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// "README" fails "*.*" in the first test for want of a dot; the second drops the ".*" and matches
// it against "*".
bool MatchesMask(std::string_view name, std::string_view pattern) {
  if (GlobMatch(name, pattern)) return true;
  // "*.*" and "name.*" also take names without any dot, as on the system the masks come from.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return GlobMatch(name, pattern.substr(0, pattern.size() - 2));
  return false;
}

TStringList ListFiles(const std::string& mask) { return ListFilesEx(mask, false, true); }

namespace {

enum class TEntryKind { Any, Folder, File };

// The walk behind the public listings. A folder that cannot be opened gives an empty list, so
// callers cannot tell it from one without matches.
TStringList ListEntries(const std::string& mask, TEntryKind kind, bool fullPaths) {
  TStringList out;
  const std::string folder = ExtractFilePath(mask);
  const std::string pattern = ExtractFileName(mask);
  // A mask without a folder part reads the current folder; folder stays empty, so even the full
  // paths are then plain names.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!MatchesMask(name, pattern)) continue;
    // The name is joined to its folder because stat would otherwise look in the current one. Both
    // checks follow links, so a link counts as what it leads to. The check for files also drops
    // "." and "..", which readdir lists too.
    if (kind == TEntryKind::Folder && !DirectoryExists(folder + name)) continue;
    if (kind == TEntryKind::File && !FileExists(folder + name)) continue;
    out.Add(fullPaths ? folder + name : name);
  }
  ::closedir(dir);
  return out;
}

}  // namespace

TStringList ListFilesEx(const std::string& mask, bool foldersOnly, bool fullPaths) {
  return ListEntries(mask, foldersOnly ? TEntryKind::Folder : TEntryKind::Any, fullPaths);
}

TStringList ListFilesOnly(const std::string& mask, bool fullPaths) {
  return ListEntries(mask, TEntryKind::File, fullPaths);
}

std::string FileDateTimeText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  // Asking the open descriptor gives the time of the very file that was opened, even if the path
  // is renamed meanwhile. The outcome is kept so that the descriptor is closed before either
  // return.
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) return {};
  const TDateTime when = FromUnixTime(st.st_mtim.tv_sec);
  return RegionalDateText(when) + " " + RegionalTimeText(when);
}

std::string DateToFileText(TDateTime value, bool yearFirst) {
  const DateTimeParts p = DecodeDateTime(value);
  const std::string y = std::to_string(p.year), m = std::to_string(p.month), d = std::to_string(p.day);
  return yearFirst ? y + "_" + m + "_" + d : d + "_" + m + "_" + y;
}

std::string TimeToFileText(TDateTime value, bool withMilliseconds) {
  const DateTimeParts p = DecodeDateTime(value);
  std::string out = PadLeft(std::to_string(p.hour), 2, "0") + "_" + PadLeft(std::to_string(p.minute), 2, "0") +
                    "_" + PadLeft(std::to_string(p.second), 2, "0");
  // Padding to 2 only sets a least width: 7 gives "07", while 123 keeps its three digits, so the
  // length of the text varies.
  if (withMilliseconds) out += "_" + PadLeft(std::to_string(p.millisecond), 2, "0");
  return out;
}

std::string GetAttachmentsFolder() { return UserSubFolder("Temp/Attachments"); }

std::string MakeAttachmentName(std::string_view extension) {
  // The extension comes without its dot, which is added here. Only the folder is created, not the
  // file.
  return GetAttachmentsFolder() + "Vedar_" + MakeTimestamp(Now()) + "." + std::string(extension);
}

}  // namespace ravelo
