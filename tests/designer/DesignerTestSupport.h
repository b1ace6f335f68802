#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <memory>
#include <string>

#include "designer/Genericdesigner.h"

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

// The designer on a components folder of the program's data; dialogs asking for pictures
// answer with askPicture's file, and closing asks for savePath.
class TestDesigner : public TFormGenericDesigner {
 public:
  explicit TestDesigner(std::string folder) : folder_(std::move(folder)) {}
  std::string GetComponentsFolder() const override { return folder_; }
  std::string AskSavePath() override { return savePath; }
  std::string savePath;

 private:
  std::string folder_;
};

// The fixture with a designer that the test owns: the designer frees itself only when it
// closes. Its picture dialog answers "Pics/Logo.bmp".
class DesignerFormFixture : public DesignerFixture {
 protected:
  TestDesigner* Open(const std::string& folder, const std::string& schema = {});
  static std::string Components();
  static std::string PdfComponents();

  std::unique_ptr<TestDesigner> owned_;
};

// Sends a press at from, a move to to and a release there with button to the page; the points
// are in the objects' coordinates.
void DragOnPage(QWidget* page, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers keys = Qt::NoModifier);
// A left double click on the page at a point in the objects' coordinates.
void DoubleClickOnPage(QWidget* page, QPoint at);

// Writes a PNG file with Qt's own writer.
void SavePng(const QImage& image, const std::string& path);
// A 3 x 2 picture whose pixels all differ, to follow turns and mirrors.
QImage PatternPicture();
// Compares with tests/designer/golden/<name>.png, allowing a few pixels to differ by font
// rendering; with RAVELO_WRITE_GOLDEN set it writes the file instead.
::testing::AssertionResult MatchesGoldenImage(const QImage& image, const std::string& name);
std::string GoldenPath(const std::string& name);

}  // namespace ravelo::test
