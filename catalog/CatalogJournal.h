#pragma once

#include <functional>
#include <string>
#include <vector>

// The changes the user makes to the catalog between two whole writes of "Screens.dat": ticks,
// deletions and the new files of an in-place batch. Writing a table of 100,000 captures whole
// for every tick would take far too long, so each change goes as one line into "Screens.jrn"
// beside it, on the disk before the change is made; the start replays the lines over the
// table it read. The journal names the "Screens.dat" it follows by its bytes alone (their
// number and checksum, which a copy of the folder or a mount under another device keeps), and
// is never followed through a link: once that file
// has been written whole again (by a capture, a repair or a save of the catalog), which takes
// in every change made before, the old lines no longer apply and the next change starts the
// journal anew, which the log tells.
namespace ravelo {

class TzorCustomMemTable;

// "Screens.jrn" beside the table file.
std::string CatalogJournalPath(const std::string& screensDatPath);

// The journal of the catalog whose TblScreens file is screensDatPath. Each change is written
// after the journal's last whole line and flushed to the disk before the call returns; a
// failure raises Exception with the file's error, and the journal is cut back to what it was:
// the change has not been recorded. So does a table file that is there but cannot be read,
// which no journal can be tied to: the journal is left as it is. A link at the journal's name
// is refused and kept; a file there whose first line is not a journal's is set aside into the
// recovered folder, never cut short, and the change is refused naming where it went.
class TCatalogJournal {
 public:
  explicit TCatalogJournal(std::string screensDatPath);

  void Selected(int n, bool value);
  void AllSelected(bool value);
  // The captures about to be deleted, with their files and metadata.
  void Deleted(const std::vector<int>& indices);
  // The capture's image is now the file at path.
  void PathChanged(int n, const std::string& path);
  // Both tables were written whole: nothing is left to replay. A journal that cannot be removed
  // goes to the log; it follows a table file that is no more and is never replayed.
  void Clear();

 private:
  void Append(const std::string& lines);

  std::string screensDatPath_;
  std::string path_;
};

// The call that puts a journal's new lines on the disk (fdatasync), for a test to watch it or
// make it fail; it returns 0 or -1 with errno set.
void SetCatalogJournalFlush(std::function<int(int fd)> flush);

// Replays the journal of screensDatPath over the tables read from it and from "Extra.dat" (a
// deletion also removes the capture's files, in case the program ended before it had), when
// the journal follows that file; a journal of an earlier "Screens.dat" is left alone, and so
// is a TblScreens that failed to load. A line cut short, or one that is not a change, ends the
// replay: the log says so, and the journal is cut back to the lines replayed. Returns how many
// changes were made. A journal that is there but cannot be read (a link, another user's file)
// raises Exception with the file's error and is left as it is.
int ReplayCatalogJournal(TzorCustomMemTable& screens, TzorCustomMemTable& extra, const std::string& screensDatPath);

}  // namespace ravelo
