#pragma once

#include <string>
#include <string_view>

#include "foundation/DateTime.h"
#include "foundation/StringList.h"

// File, folder and file-name helpers. Folders are returned with a trailing "/"; a folder that
// is created when missing gets all its missing parents, and a failure to create it shows up
// at the first file operation inside it.
namespace ravelo {

enum class SpecialFolder { UserAppData, CommonAppData, DesktopDirectory };

struct TSpecialFolderInfo {
  std::string path;  // empty when the system has no such folder
};

TSpecialFolderInfo GetSpecialFolderInfo(SpecialFolder folder);

// The folder of the executable.
std::string GetAppFolder();
// The executable's file name without folder and extension.
std::string GetExeName();
// GetAppFolder() + sub + "/". Nothing is created: the folder beside the program is only read.
std::string GetAppSubFolder(std::string_view sub);
std::string GetUserAppDataFolder();
// GetUserAppDataFolder() + ExeName + "/", created when missing.
std::string GetAppDataFolder();
// GetUserAppDataFolder() + ExeName + "/" + sub + "/", created when missing.
std::string GetAppDataSubFolder(std::string_view sub);
std::string GetCommonAppDataFolder();
// GetCommonAppDataFolder() + ExeName + "/", created when missing.
std::string GetCommonAppDataAppFolder();
// The current folder, without a trailing "/" (the root is "/").
std::string GetCurrentFolder();

bool FileExists(const std::string& path);
// True when both paths name the same existing file (links and "." or ".." resolved).
bool SameFile(const std::string& a, const std::string& b);
// True when both files hold the same bytes: their sizes are compared first, then their contents
// block by block up to the first difference. False when either cannot be read.
bool SameBytes(const std::string& a, const std::string& b);
bool DirectoryExists(const std::string& path);
// Creates a folder with its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// folder with a trailing "/" added when it has none; an empty text stays empty.
std::string WithTrailingSlash(std::string folder);

std::string ExtractFilePath(std::string_view path);  // up to and with the last "/"
std::string ExtractFileName(std::string_view path);  // after the last "/"
std::string ExtractFileExt(std::string_view path);   // from the last dot of the name, with it
// The file name part of path without its extension.
std::string FileNameWithoutExt(std::string_view path);

// Entries of the folder of mask whose names match its pattern ("*" and "?", without case;
// a pattern ending in ".*" also matches names without a dot), in the order the file system
// gives them. The current folder is never changed.
TStringList ListFiles(const std::string& mask);
TStringList ListFilesEx(const std::string& mask, bool foldersOnly, bool fullPaths);
// ListFilesEx without the folders (nor links to folders): for callers that open, copy or delete
// what they list.
TStringList ListFilesOnly(const std::string& mask, bool fullPaths);
// Wildcard match of a file name, as the listings do it.
bool MatchesMask(std::string_view name, std::string_view pattern);

// The file's last-write time as regional date, a blank and regional time; empty when the
// file cannot be opened for reading.
std::string FileDateTimeText(const std::string& path);
// "2013_5_7" (yearFirst) or "7_5_2013".
std::string DateToFileText(TDateTime value, bool yearFirst);
// "14_05_09", with "_" and the milliseconds padded to 2 appended when asked.
std::string TimeToFileText(TDateTime value, bool withMilliseconds);

// The folder of mail attachments below the user data folder, created when missing.
std::string GetAttachmentsFolder();
// GetAttachmentsFolder() + "Vedar_" + time stamp + "." + extension.
std::string MakeAttachmentName(std::string_view extension);

}  // namespace ravelo
