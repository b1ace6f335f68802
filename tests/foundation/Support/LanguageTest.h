#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/Support/Supportlanguage.h"
#include "tests/support/TempDir.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {

class LanguageTest : public ::testing::Test {
 protected:
  ~LanguageTest() override { FreeMessages(); }
  // Writes a language file; text is Windows-1252 bytes.
  std::string Lng(const std::string& bytes) { return dir_.Write("Langs/Test.lng", bytes); }

  test::TempDir dir_;
  test::BoxRecorder boxes_;
};

}  // namespace ravelo
