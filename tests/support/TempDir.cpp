/*
 * Makes a uniquely named folder with mkdtemp; Write and Read append their relative names directly
 * to path_, which therefore ends in a slash.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ravelo::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ravelo-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path full = path_ + relative;
  std::filesystem::create_directories(full.parent_path());
  // The unnamed stream closes within this statement, before the path is returned.
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ravelo::test
