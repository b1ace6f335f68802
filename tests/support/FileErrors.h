#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace ravelo::test {

// A folder in which the system refuses to make or open a file, and the reason it gives.
struct UnwritableFolder {
  std::string name;
  std::string folder;  // ends with "/"
  std::string reason;
  bool readable = false;  // a file already there could still be read
};

// The folders below dir that no file can go into: one that is missing, one whose name is a
// regular file, and one without write permission. The last is left out when the tests run as
// root, who may write there all the same.
inline std::vector<UnwritableFolder> UnwritableFolders(const TempDir& dir) {
  std::vector<UnwritableFolder> folders = {
      {"missing folder", dir.Path() + "missing/", "No such file or directory"},
      {"a regular file as folder", dir.Write("plain", "not a folder") + "/", "Not a directory"},
  };
  if (::geteuid() != 0) {
    const std::string locked = dir.Path() + "locked/";
    ::mkdir(locked.c_str(), 0555);
    folders.push_back({"read-only folder", locked, "Permission denied", true});
  }
  return folders;
}

// A folder below dir that exists and takes no file: one without write permission, or, for root
// who may write there all the same, an empty file system mounted read-only (unmounted again by
// the destructor). Error() is why no file goes in; Ready() is false when neither can be made
// (root without the right to mount), and says why.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const TempDir& dir) : folder_(dir.Path() + "read-only") {
    if (::geteuid() != 0) {
      ::mkdir(folder_.c_str(), 0555);
      error_ = EACCES;
      return;
    }
    ::mkdir(folder_.c_str(), 0755);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (mounted_)
      error_ = EROFS;
    else
      why_ = "no read-only file system can be mounted here";
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount(folder_.c_str());
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Ready() const { return error_ != 0; }
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return folder_; }  // without the last "/"
  int Error() const { return error_; }

 private:
  std::string folder_, why_;
  bool mounted_ = false;
  int error_ = 0;
};

// Runs fail, which must throw E, and returns what it threw (an empty E when it threw nothing).
template <class E>
E Thrown(const std::function<void()>& fail) {
  try {
    fail();
  } catch (const E& e) {
    return e;
  }
  ADD_FAILURE() << "no error thrown";
  return E("");
}

// The text of what fail threw.
template <class E>
std::string ErrorText(const std::function<void()>& fail) {
  return Thrown<E>(fail).what();
}

}  // namespace ravelo::test
