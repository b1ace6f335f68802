#pragma once

#include <string>

namespace ravelo {

// The path of a file to work from, and whether the handle owns that file: an owned file was
// made for one piece of work and is removed when its handle goes, so that it does not outlive
// the job that made it; a borrowed one (a capture's own file) is left as it is.
class TWorkFile {
 public:
  TWorkFile() = default;
  static TWorkFile Owned(std::string path) { return TWorkFile(std::move(path), true); }
  static TWorkFile Borrowed(std::string path) { return TWorkFile(std::move(path), false); }
  TWorkFile(TWorkFile&& other) noexcept;
  // The file held until now is removed, unless other holds the same path: a work file made
  // again under its name belongs to the new handle.
  TWorkFile& operator=(TWorkFile&& other) noexcept;
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;
  ~TWorkFile();

  const std::string& Path() const { return path_; }

 private:
  TWorkFile(std::string path, bool owned) : path_(std::move(path)), owned_(owned) {}
  void Remove() noexcept;

  std::string path_;
  bool owned_ = false;
};

}  // namespace ravelo
