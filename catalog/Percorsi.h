#pragma once

#include <functional>
#include <string>

// The names of every file and folder of the catalog. Each function builds its name afresh on
// every call and creates a missing folder on the way; a folder that cannot be created shows up
// as a failure of the file operation that follows. They read only the program-wide settings,
// so they may be called from worker threads.
namespace ravelo {

// The capture folder, ending in "/": the setting DirectoryCattura when it is set (read once at
// start, so the catalog stays where it is for the whole run), else "Screenshots" in the user
// data folder.
std::string ScreensFolder();
std::string ScreensDatPath();
std::string ExtraDatPath();
// ScreensFolder() + "Thumbs/", the thumbnails' folder (created by the first thumbnail).
std::string ThumbnailsFolder();
// ScreensFolder() + "Descriptors/".
std::string DescriptorsFolder();
// The annotation layer of capture n: DescriptorsFolder() + "Desc_<n>.scl".
std::string DescriptorFile(int n);
std::string GetTempFolder();
std::string SchedulerFolder();
std::string SchedulerFile();

// Removes what interrupted writes left behind (IsAtomicWriteLeftover) in the folders the
// program writes: the user data folder with its sub-folders, the capture folder, its
// thumbnails and its annotation layers, and every temporary file the journal records,
// wherever it was (an export folder, for one). The temporary files of earlier versions, whose
// names a user's file may have, go only beside the files the program itself names: the
// catalog's, the settings and their lists, the random file, the mail certificates. Safe while
// the program writes files.
void RemoveInterruptedWrites();
// The same as a task that needs nothing of the program's state, for a worker thread: the
// folders are named when it is made.
std::function<void()> InterruptedWritesRemoval();
// The journal of the temporary files being written (SetTemporaryFileJournal): the folder
// "Temporanei" of the user data folder.
std::string TemporaryFilesJournal();
// Records this run's temporary files in that folder. A folder that cannot be made is named once
// the user's language is loaded, unless the user data folder itself could not be (named then).
void UseTemporaryFilesJournal();

// folder with a final "/" (an empty text stays empty).
std::string FolderWithSlash(const std::string& folder);

// True when path names something below folder once "." and ".." are resolved and the links
// of the folders on the way are followed (the last part itself is not followed, so a link
// inside the folder counts as inside: removing it removes only the link).
bool IsInsideFolder(const std::string& path, const std::string& folder);
bool IsInCaptureFolder(const std::string& path);
// Removes a catalog file: only a file inside the capture folder, never a folder; a missing
// file is no failure. False when the file is outside the folder or stays on disk.
bool DeleteCatalogFile(const std::string& path);

}  // namespace ravelo
