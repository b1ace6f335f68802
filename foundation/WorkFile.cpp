/*
 * Hands the duty to delete an owned file from handle to handle: a move clears the source's flag,
 * so its destructor leaves the file alone.
 */
#include "foundation/WorkFile.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/Log.h"
#include "foundation/SystemError.h"

namespace ravelo {

TWorkFile::TWorkFile(TWorkFile&& other) noexcept
    : path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {}

TWorkFile& TWorkFile::operator=(TWorkFile&& other) noexcept {
  if (this == &other) return *this;
  if (path_ != other.path_) Remove();
  path_ = std::move(other.path_);
  owned_ = std::exchange(other.owned_, false);
  return *this;
}

TWorkFile::~TWorkFile() { Remove(); }

void TWorkFile::Remove() noexcept {
  // The flag is cleared before the deletion, so a removal that fails is logged once and not tried
  // again.
  if (!std::exchange(owned_, false)) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  if (ec) LogLine(FileErrorText("Cannot remove file", path_, ec.value()));
}

}  // namespace ravelo
