#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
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

  TempDir home_;
  std::unique_ptr<TDC> dc_;
};

}  // namespace ravelo::test
