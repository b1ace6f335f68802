#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "foundation/StringList.h"
#include "tests/support/TempDir.h"

namespace ravelo::test {

// A user data folder of its own for each test, with the data files the objects name: the
// vector library "Frecce.lib" (section "Freccia"), the fill picture "Trama.bmp" in Palette,
// the tiles "Bordo.png" and "Angolo.png" in Components/Pics, and "Pics/Logo.bmp" and
// "Pics/Logo.png" for image objects.
class DesignerFixture : public ::testing::Test {
 protected:
  DesignerFixture();
  ~DesignerFixture() override;

  // A schema section from "Key=Value" lines.
  static TStringList Section(std::initializer_list<std::string> lines) { return TStringList(lines); }
  // A component file "<name>.cmp" in the temporary folder with the lines under
  // "[ObjectProperties]"; returns its path.
  std::string Component(const std::string& name, const std::string& lines) const;

  TempDir temp_;
  std::string userData_;
};

// Writes a PNG file with Qt's own writer.
void SavePng(const QImage& image, const std::string& path);
// A 3 x 2 picture whose pixels all differ, to follow turns and mirrors.
QImage PatternPicture();
// Compares with tests/designer/golden/<name>.png, allowing a few pixels to differ by font
// rendering; with RAVELO_WRITE_GOLDEN set it writes the file instead.
::testing::AssertionResult MatchesGoldenImage(const QImage& image, const std::string& name);
std::string GoldenPath(const std::string& name);

}  // namespace ravelo::test
