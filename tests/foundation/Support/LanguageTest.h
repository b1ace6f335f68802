#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/Support/Supportlanguage.h"
#include "tests/support/TempDir.h"

namespace ravelo {

// Language files in a folder of the test's own; Recorder takes the error boxes.
template <class Recorder>
class LanguageFixture : public ::testing::Test {
 protected:
  ~LanguageFixture() override { FreeMessages(); }
  // Writes a language file; text is Windows-1252 bytes.
  std::string Lng(const std::string& bytes) { return dir_.Write("Langs/Test.lng", bytes); }

  test::TempDir dir_;
  Recorder boxes_;
};

}  // namespace ravelo
