#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where the program and its users keep their files: the one place that looks them up. POSIX and
// Qt Core's standard paths, so it lies below every library that needs a folder; it keeps the
// namespace of our layer over the system.
namespace ravelo::platform {

// The full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();
// The folder of the running executable, without a trailing "/".
std::string ProgramFolder();
// The executable's file name with its extension, if any ("Ravelo").
std::string ExecutableFileName();
// Per-user application data: $XDG_DATA_HOME, else ~/.local/share; no trailing "/".
std::string UserAppDataFolder();
// Application data shared by all users: /var/lib.
std::string CommonAppDataFolder();
// The user's home folder: $HOME, else the account's, else "/".
std::string HomeFolder();
// The user's desktop, pictures and documents folders as the desktop names them
// (user-dirs.dirs), else ~/Desktop, ~/Pictures and ~/Documents. They may not exist.
std::string DesktopFolder();
std::string PicturesFolder();
std::string DocumentsFolder();
// The runtime folder for sockets and locks: $XDG_RUNTIME_DIR, else a private 0700 folder
// below /tmp.
std::string RuntimeFolder();

// Creates a folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// Flushes the folder that holds path, so that a file made or renamed there lasts through a
// power cut.
void SyncFolderOf(const std::string& path);

// True when a folder is no longer than maxCharacters characters (of UTF-8 text) and
// maxBytes bytes, and none of its names is longer than the system takes.
bool FolderFitsLimits(std::string_view folder, std::size_t maxCharacters, std::size_t maxBytes);
// 0 when a file can be made in the folder, else the system's error number. For a folder still
// to be made, the part of it that exists is tried, where its first name would be made. The
// test makes a file and removes it again: the access rights alone do not tell (a file system
// mounted read-only, the kernel's own folders to root).
int FolderWriteError(const std::string& folder);

}  // namespace ravelo::platform
