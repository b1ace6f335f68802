#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <zip.h>

// The files an archive packs, read by the program itself rather than by libzip: the bar then
// follows the bytes packed, not the files, and every piece read is a point where stopped work
// (StopRequest.h) ends the packing, however small the files.
namespace ravelo {

// How far the packing has got: the bytes read from the files over the bytes they hold, up to
// kPackedPercent once all are read (the archive is not in place yet).
inline constexpr int kPackedPercent = 99;

class TPackingProgress {
 public:
  // report gets the percentage each time it changes.
  TPackingProgress(std::int64_t totalBytes, std::function<void(int percent)> report);

  void Read(std::int64_t bytes);
  int Percent() const { return percent_; }
  // Whether a file refused to be read on because its work was asked to stop.
  bool Stopped() const { return stopped_; }
  void MarkStopped() { stopped_ = true; }

 private:
  std::int64_t total_;
  std::int64_t read_ = 0;
  int percent_ = 0;
  bool stopped_ = false;
  std::function<void(int)> report_;
};

// A source for zip_file_add that reads the file at path, counting into progress (which must
// outlive the archive's close); null, with the archive's error set, when the file is not there.
zip_source_t* CreateZipInputFile(zip_t* archive, const std::string& path, TPackingProgress& progress);

}  // namespace ravelo
