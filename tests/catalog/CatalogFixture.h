#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/AtomicFile.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportlanguage.h"
#include "tests/support/TempDir.h"

namespace ravelo::test {

// A running data module over a private user data folder, as the program has it after start;
// the catalog lives in "<home>data/<test program>/Screenshots/".
class CatalogFixture : public ::testing::Test {
 protected:
  CatalogFixture() {
    ::setenv("XDG_DATA_HOME", (home_.Path() + "data").c_str(), 1);
    dc_ = std::make_unique<TDC>();
    DC = dc_.get();
  }
  ~CatalogFixture() override {
    DC = nullptr;
    dc_.reset();
    SetUserDataDir("");
    ProgramSettings = TProgramSettings{};
    FreeMessages();  // a language a test loaded would change the texts of the tests after it
  }

  // Appends a TblScreens row for capture n whose file is at path (the default capture path
  // when empty).
  void AddRow(int n, const std::string& path = "", bool selected = false, int width = 40, int height = 30) {
    TzorMemTable& t = *DC->TblScreens;
    t.Append();
    t.FieldByName("ImgIndex")->SetAsInteger(n);
    t.FieldByName("Date")->SetAsDateTime(45000.5 + n);
    t.FieldByName("Path")->SetAsString(path.empty() ? ScreensFolder() + CaptureFileName(n) + ".bmp" : path);
    t.FieldByName("Width")->SetAsInteger(width);
    t.FieldByName("Height")->SetAsInteger(height);
    if (selected) t.FieldByName("Selected")->SetAsBoolean(true);
    t.Post();
  }

  // Files in the capture folder that do not compress ("Noise_<n>.bmp", megabytes each), so that
  // packing them takes long.
  static void AddNoise(int files, int megabytes) {
    std::mt19937_64 random(7);
    std::string noise(static_cast<std::size_t>(megabytes) << 20, '\0');
    for (int n = 0; n < files; ++n) {
      for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(&noise[i], &value, 8);
      }
      ASSERT_TRUE(WriteFileAtomically(ScreensFolder() + "Noise_" + std::to_string(n) + ".bmp", noise));
    }
  }

  TempDir home_;
  std::unique_ptr<TDC> dc_;
};

}  // namespace ravelo::test
