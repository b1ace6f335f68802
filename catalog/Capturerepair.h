#pragma once

#include <exception>
#include <future>
#include <string>
#include <vector>

// The start's repair of capture files that no row holds. A store writes the image file and the
// thumbnail first and the TblScreens row last, and an in-place batch writes a capture's new
// file before its row names it, so a kill between them leaves a capture file that no row
// holds; left so, nothing in the catalog would show it or ever remove it (the next capture
// skips its index, FreeCaptureIndex).
namespace ravelo {

class TzorCustomMemTable;
class TzorCustomStreamFormat;

// An image file of the capture folder named as the store or an in-place batch names them:
// "Capture_<n>.bmp" or "Capture_<n>.png", n in decimal, the extension in either case.
struct TCaptureFile {
  int ImgIndex;
  std::string Path;
};
// The capture files of folder (its regular files, by name alone: nothing is opened), in no order.
std::vector<TCaptureFile> ListCaptureFiles(const std::string& folder);

// A capture file the repair moved out of the way, with where it went; a restore's, when a restore
// moved it for not being the archive's.
struct TSetAsideFile {
  std::string From;
  std::string To;
  bool ByRestore = false;
};

// A capture file the repair could neither take in nor move out of the way: it stays where it
// is, for the system's reason.
struct TKeptFile {
  std::string Path;
  int Error;
};

// What a repair did.
struct TCaptureRepair {
  std::vector<int> Adopted;             // the indices of the captures taken in
  std::vector<TSetAsideFile> SetAside;  // the files that could not be taken in
  std::vector<TKeptFile> Kept;          // those of them that could not be moved either
  std::exception_ptr Failure;           // why the catalog could not be saved; none when it was
};

// The folder, inside the capture folder, that takes the files a repair could not take in.
inline constexpr char kRecoveredFolder[] = "Recovered/";
// Moves path into kRecoveredFolder beside it, under its own name or the first free
// "<name>-<k>.<extension>"; the new path, or empty (errno set) when it stays where it is.
std::string SetAside(const std::string& path);

// The list, in kRecoveredFolder, of the files set aside that the user has not been told of yet:
// a start ended before its box names them at the next one.
inline constexpr char kUntoldList[] = "Untold.lst";

// The files of the capture folder set aside by earlier repairs and not told yet, that are still
// where they went, in the order they went.
std::vector<TSetAsideFile> UntoldSetAside(const std::string& folder);
// Forgets the files set aside so far: the user has been told of them.
void ForgetUntoldSetAside(const std::string& folder);

// Takes in or sets aside every file of files that no row of screens names (by its file name).
// Captures are written whole under their name, so such a file is a store or an in-place batch
// killed before its row, or a file put there by someone else: it is never removed. A file of an
// index that no row holds which reads as a whole BMP or PNG picture, by its content whatever
// its extension, becomes the row of its index (the file's time as its date, its size, no
// cursor), renamed to its format's extension when that name is free; its thumbnail is made when
// missing, and "Screens.dat" is written at screensDatPath. Any other file (the new file of a
// batch whose capture still names its old one, a second file of an index, a file that is no
// picture) is moved into kRecoveredFolder of its folder (under a free name), and the thumbnail
// of an index left without a capture goes (each file moved is added to kUntoldList, until
// ForgetUntoldSetAside); a file that cannot be moved stays and is named in
// Kept. A file gone since the folder was listed is passed by. A table that failed to load is
// left alone. A failed save of the table is told in Failure; the rows stay in the table.
TCaptureRepair RepairInterruptedStores(TzorCustomMemTable& screens, const std::string& screensDatPath,
                                       TzorCustomStreamFormat* format, std::vector<TCaptureFile> files);

// Moves every file of files into kRecoveredFolder of its folder, in the order of their names, as
// a restore sets aside the captures its archive does not hold (each listed in kUntoldList as the
// restore's); what went where, and what stayed where it was, each also written to the day's log.
TCaptureRepair SetAsideCaptureFiles(std::vector<TCaptureFile> files);

// The repair as the start runs it: the capture folder is listed on a thread of its own while
// the catalog tables are read, and the repair follows on the thread that read them, before
// anything else may touch them.
class TStartCaptureRepair {
 public:
  // Takes the catalog's paths and begins listing its capture folder.
  TStartCaptureRepair();
  // Repairs screens, read from the catalog's "Screens.dat" through format; what it did and a
  // failure go to the log. Returns what it did, for the user to be told, with the files earlier
  // repairs set aside and did not tell first; a failure that ended it early is its Failure.
  TCaptureRepair Run(TzorCustomMemTable& screens, TzorCustomStreamFormat* format);

 private:
  std::string folder_;
  std::string screensDatPath_;
  std::future<std::vector<TCaptureFile>> listing_;
};

}  // namespace ravelo
