#pragma once

#include <string>
#include <vector>

// When a batch over the selected captures stops at a failure instead of meeting it again at
// every capture after it, and what it then tells the user.
namespace ravelo {

class CatalogStore;

// The system's error number when a failure to write a capture's file into folder will meet
// every capture after it too: the folder takes no file (read-only, not the user's, gone) or its
// disk is full. 0 when the failure belongs to that capture alone. failure is the error number
// of the failed write, 0 when unknown.
int RepeatingWriteError(const std::string& folder, int failure);

// The file names of the captures a batch stopped at the current capture of store did not do:
// that one and every selected capture after it. Leaves store after its last row.
std::vector<std::string> CapturesNotDone(CatalogStore& store);

// The box of a batch stopped by such an error: the folder and why, how many captures were done
// and which were not.
std::string BatchStoppedText(const std::string& folder, int code, int done, int total,
                             const std::vector<std::string>& notDone);

}  // namespace ravelo
