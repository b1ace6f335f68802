/*
 * Checks the printing of captures by sending it to a PDF file and reading that file back with
 * outside tools. The fixture saves a catalog of selected, titled captures, takes away one picture
 * file and opens the main window with its printer set to PDF output. The tests then print through
 * the window and compare page count, page text, images and recorded message boxes. The picture's
 * rectangle and the stored presets are checked without printing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/Datamodule.h"
#include "catalog/Ravelomain.h"
#include "foundation/AtomicFile.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "output/Printsettings.h"
#include "tables/Fields.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Left and width are percentages of the page width: 12% of 4800 is 576 and 76% is 3648, and the
// height follows as 3648 * 1080 / 1920 = 2052. Fractions are cut off, so 500 * 7 / 3 gives 1166.
// An empty picture gets height 0 instead of a division by zero.
TEST(PrintedPicture, TakesItsShareOfTheWidthAndKeepsItsProportions) {
  const struct {
    int pageWidth, left, width;
    QSize picture;
    QRect rect;
  } cases[] = {
      {4800, 12, 76, {1920, 1080}, {576, 50, 3648, 2052}},
      {4800, 12, 100, {100, 50}, {576, 50, 4800, 2400}},  // runs past the right edge
      {1000, 0, 50, {3, 7}, {0, 50, 500, 1166}},
      {1000, 10, 50, {0, 0}, {100, 50, 500, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrintedPictureRect(c.pageWidth, 50, c.picture, c.left, c.width), c.rect) << c.pageWidth << " " << c.width;
}

class Printing : public test::CatalogFixture {
 protected:
  void SetUp() override {
    test::MakeCaptureCatalog(3);
    for (int n : {0, 1, 2}) {
      LocateOrAppendExtraRow(*DC->TblExtra, n);
      DC->TblExtra->Edit();
      DC->TblExtra->FieldByName("Title")->SetAsString("Titolo " + std::to_string(n));
      DC->TblExtra->Post();
      DC->TblScreens->Locate("ImgIndex", TVariant(n), 0);
      DC->TblScreens->Edit();
      DC->TblScreens->FieldByName("Selected")->SetAsBoolean(true);
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();
    std::filesystem::remove(ScreensFolder() + "Capture_1.bmp");
    // The tables are emptied after the save and before the window exists, so the titles and
    // selection marks the tests rely on have to come back from the saved catalog.
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
    window = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window.get();
    window->Printer().setOutputFormat(QPrinter::PdfFormat);
    window->Printer().setOutputFileName(QString::fromStdString(pdf));
    // Drops what was recorded during the setup, so a test can count the boxes of its own printing.
    boxes.boxes.clear();
  }
  void TearDown() override {
    // The global pointer is cleared after the window is gone, so it still points to the window
    // while the destructor runs.
    window.reset();
    FormRaveloMain = nullptr;
  }
  // Pages count from 1. The same number for -f and -l limits the output to one page, and "-" sends
  // the text to stdout, where RunTool collects it.
  std::string Text(int page) {
    return test::RunTool("pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).out;
  }

  test::TempDir out;
  // Must stay below out, whose path its initializer reads.
  const std::string pdf = out.Path() + "printed.pdf";
  test::JobBoxRecorder boxes;
  std::unique_ptr<TFormRaveloMain> window;
};

TEST_F(Printing, SelectedCapturesGetAPageEachWithTheirTitleAndNumber) {
  TPrintPresets presets;
  presets.Text = "[TblExtra.Title] - [TblScreens.ImgIndex]";
  presets.PageNumbers = true;
  // Layers shown, and the layer of 2 has a section that cannot be drawn.
  ForceDirectories(DescriptorsFolder());
  ASSERT_TRUE(WriteFileAtomically(DescriptorFile(2), "[*Generale*]\r\n[Rotta]\r\nX=1\r\nY=1\r\nW=x\r\nH=1\r\nKindOf=Forma\r\n"));
  window->BtnMostraDesign->setChecked(true);
  test::WindowDriver driver(test::CloseWhenFinished);
  window->PrintSelectedImages(presets);
  EXPECT_EQ(test::QpdfProblems(pdf), "");
  const std::string info = test::RunTool("pdfinfo", {pdf}).out;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(Text(1).find("Titolo 0 - 0"), std::string::npos) << Text(1);
  // The title line "Titolo 0 - 0" has no 1 in it, so this can match the page number.
  EXPECT_NE(Text(1).find("1"), std::string::npos);
  EXPECT_NE(Text(2).find("Titolo 2 - 2"), std::string::npos) << Text(2);
  // Here the title holds a 2 itself, so the page number is looked for on a line of its own. It
  // counts printed pages: capture 2 is on page 2 because capture 1 was left out.
  EXPECT_NE(Text(2).find("\n2\n"), std::string::npos) << Text(2);
  // The capture without its file and the layer that could not be drawn are named, and the
  // others still printed.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[0].text.find("Capture_1.bmp"), std::string::npos);
  EXPECT_NE(boxes.boxes[1].text.find("Capture_2.bmp"), std::string::npos) << boxes.boxes[1].text;
  EXPECT_NE(boxes.boxes[1].text.find("Rotta"), std::string::npos) << boxes.boxes[1].text;
  const std::string images = test::RunTool("pdfimages", {"-list", pdf}).out;
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2 + 2) << images;  // two header lines
}

TEST_F(Printing, ThePictureOnDisplayPrintsOnOnePageWithItsTitleAsTyped) {
  window->show();
  // Capture 2 still has its file, unlike capture 1.
  ASSERT_TRUE(window->ShowCatalogImage(2));
  TPrintPresets presets;
  presets.Text = "As typed [TblExtra.Title]";
  window->PrintCurrentImage(presets);
  EXPECT_EQ(test::QpdfProblems(pdf), "");
  EXPECT_NE(test::RunTool("pdfinfo", {pdf}).out.find("Pages:           1"), std::string::npos);
  // The field name in brackets stays as it is here, while PrintSelectedImages replaces it with the
  // title.
  EXPECT_NE(Text(1).find("As typed [TblExtra.Title]"), std::string::npos) << Text(1);
}

TEST_F(Printing, PresetsRoundTripThroughTheSettings) {
  TConfigurazione& config = *UserConfig();
  const TPrintPresets defaults = LoadPrintPresets(config);
  EXPECT_EQ(defaults.PageWidth, 76);
  EXPECT_EQ(defaults.BorderWidth, 12);
  EXPECT_FALSE(defaults.PageNumbers);
  // The values differ from the defaults, so a load that ignored the saved ones would fail. In the
  // braces the width of 50 comes before the border of 25.
  ASSERT_TRUE(SavePrintPresets(config, {"[TblExtra.Title]", true, 50, 25}));
  const TPrintPresets back = LoadPrintPresets(config);
  EXPECT_EQ(back.Text, "[TblExtra.Title]");
  EXPECT_TRUE(back.PageNumbers);
  EXPECT_EQ(back.PageWidth, 50);
  EXPECT_EQ(back.BorderWidth, 25);
}

}  // namespace
}  // namespace ravelo
