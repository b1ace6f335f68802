/*
 * Prints catalog captures through the main window's Export() into a PDF and reads that file back
 * with tools such as pdfinfo, pdftotext, pdfimages and qpdf. The fixture saves a catalog of three
 * selected captures, the middle one without its picture file, and then opens the window on it. The
 * window's QPrinter is shared state: the output file set on it holds for the following prints of
 * the same test until it is changed. Message boxes are recorded in order, while progress windows
 * and dialogs are answered by handlers that must be in place before the call that opens them. The
 * picture's rectangle and the start messages are checked without a window.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolButton>
#include <QTransform>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "catalog/Datamodule.h"
#include "catalog/Visualprogress.h"
#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "output/ExportController.h"
#include "output/Printsettings.h"
#include "tables/Fields.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/catalog/JobDriver.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/Component.h"
#include "tests/support/TempDir.h"
#include "tests/ui/ModalDriver.h"

namespace ravelo {
namespace {

// Left and width are percentages of the page width, the top is passed through, and the height
// follows the picture's proportions. For 4800, 12 and 76: left 4800 * 12 / 100 = 576, width 3648,
// height 3648 * 1080 / 1920 = 2052. Fractions are cut off, not rounded: 500 * 7 / 3 gives 1166. An
// empty picture must give height 0 rather than divide by its zero width.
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

TEST(PrintStart, NamesWhyADocumentCannotStart) {
  // The target holds whether it prints into a file, the file's name and the printer's name. A
  // named file needs no printer installed; without a name, the installed printers decide which of
  // the two messages appears.
  const struct {
    TPrintTarget target;
    bool printersInstalled;
    const char* problem;
  } problems[] = {
      {{true, "", ""}, false, "Nessuna stampante \xC3\xA8 installata."},  // Qt's PDF file without a name
      {{false, "", ""}, false, "Nessuna stampante \xC3\xA8 installata."},
      {{true, "", ""}, true, "Non \xC3\xA8 stato scelto il file in cui stampare"},
      {{true, "/tmp/stampa.pdf", ""}, false, ""},
      {{false, "", "Ufficio"}, true, ""},
  };
  for (const auto& c : problems) {
    // The expected text is only the start of the message, hence rfind at position 0. An empty
    // expectation matches the start of anything, so the second check is what proves that a
    // startable target gives no message.
    const std::string problem = PrintStartProblem(c.target, c.printersInstalled);
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    EXPECT_EQ(problem.empty(), *c.problem == '\0') << problem;
  }
  EXPECT_EQ(PrintStartFailure({true, "/tmp/stampa.pdf", ""}),
            "Impossibile scrivere il file di stampa /tmp/stampa.pdf.");
  EXPECT_EQ(PrintStartFailure({false, "", "Ufficio"}), "La stampante Ufficio ha rifiutato la stampa.");
}

class Printing : public test::CatalogFixture {
 protected:
  // The titles and the selection are written into the tables, saved, and the tables emptied before
  // the window is made, so what the tests print has to come back from the saved catalog.
  void SetUp() override {
    test::MakeCaptureCatalog(3);
    for (int n : {0, 1, 2}) {
      LocateOrAppendExtraRow(*DC->TblExtra, n);
      DC->TblExtra->Edit();
      CatalogStore(nullptr, DC->TblExtra.get()).SetMetadata("", "Titolo " + std::to_string(n), "");
      DC->TblExtra->Post();
      DC->TblScreens->Locate("ImgIndex", TVariant(n), 0);
      DC->TblScreens->Edit();
      CatalogStore(*DC->TblScreens).SetSelected(true);
      DC->TblScreens->Post();
    }
    DC->SaveCatalog();
    // Removed only after the save: capture 1 stays listed and selected but has no picture to
    // print.
    std::filesystem::remove(ScreensFolder() + "Capture_1.bmp");
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
    window = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window.get();
    window->Export().Printer().setOutputFormat(QPrinter::PdfFormat);
    window->Export().Printer().setOutputFileName(QString::fromStdString(pdf));
    // Boxes from opening the window are dropped, so the tests count theirs from zero.
    boxes.boxes.clear();
  }
  // FormRaveloMain does not own the window, so it must not keep pointing at it once the unique_ptr
  // has destroyed it.
  void TearDown() override {
    window.reset();
    FormRaveloMain = nullptr;
  }
  // Pages count from 1; the same first and last page limits pdftotext to one page, and "-" sends
  // the text to its output.
  std::string Text(int page) {
    return test::RunTool("pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).out;
  }

  test::TempDir out;
  // Initialised from out, so it must stay declared after it.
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
  test::Component<QToolButton>(*window, "BtnMostraDesign")->setChecked(true);
  test::WindowDriver driver(test::CloseWhenFinished);
  window->Export().PrintSelectedImages(presets);
  EXPECT_EQ(test::QpdfProblems(pdf), "");
  const std::string info = test::RunTool("pdfinfo", {pdf}).out;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(Text(1).find("Titolo 0 - 0"), std::string::npos) << Text(1);
  // The title on this page is "Titolo 0 - 0", so a 1 can only be the page number. Page 2 has a 2
  // in its title as well, so there the number is looked for on a line of its own. Numbers count
  // printed pages: capture 2 lands on page 2 because capture 1 is left out.
  EXPECT_NE(Text(1).find("1"), std::string::npos);
  EXPECT_NE(Text(2).find("Titolo 2 - 2"), std::string::npos) << Text(2);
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
  ASSERT_TRUE(window->CatalogView().ShowCatalogImage(2));
  TPrintPresets presets;
  // Printing the picture on display keeps the brackets as text, whereas printing the selected
  // captures replaces the same field with each title.
  presets.Text = "As typed [TblExtra.Title]";
  window->Export().PrintCurrentImage(presets);
  EXPECT_EQ(test::QpdfProblems(pdf), "");
  EXPECT_NE(test::RunTool("pdfinfo", {pdf}).out.find("Pages:           1"), std::string::npos);
  EXPECT_NE(Text(1).find("As typed [TblExtra.Title]"), std::string::npos) << Text(1);
}

// Where the first image of a PDF page is drawn, in points from the page's top-left corner, as
// its content stream places it; read from the uncompressed form qpdf writes.
QRectF PrintedImageRect(const std::string& pdf) {
  test::TempDir dir;
  const std::string plain = dir.Path() + "plain.pdf";
  const test::ToolResult r = test::RunTool("qpdf", {"--qdf", "--object-streams=disable", pdf, plain});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string text;
  EXPECT_TRUE(ReadWholeFile(plain, text));
  const std::string mediaBox = "/MediaBox [";
  const size_t box = text.find(mediaBox);
  if (box == std::string::npos) return {};
  double pageHeight = 0;
  {
    // The box lists left, bottom, right and top; the top serves as the page height, which holds
    // for a box that starts at 0.
    std::istringstream numbers(text.substr(box + mediaBox.size()));
    double x0, y0, x1;
    numbers >> x0 >> y0 >> x1 >> pageHeight;
  }
  // The graphics state's matrix through q, Q and cm, up to the first "Do".
  std::vector<QTransform> stack{QTransform()};
  std::vector<double> operands;
  std::istringstream tokens(text.substr(text.find("stream", text.find("/Contents"))));
  for (std::string token; tokens >> token;) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // A token that strtod reads to its end is a number and waits for its operator, since PDF
    // writes operands first. Any other token is taken as an operator and clears them below.
    if (end && *end == 0 && !token.empty()) {
      operands.push_back(value);
      continue;
    }
    if (token == "q") stack.push_back(stack.back());
    if (token == "Q" && stack.size() > 1) stack.pop_back();
    if (token == "cm" && operands.size() >= 6) {
      const double* m = &operands[operands.size() - 6];
      // The new matrix goes on the left because QTransform applies the left factor first. With a
      // scale of 0.1 in force, a shift by 100 must move the image by 10; the other order would
      // move it by 100.
      stack.back() = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * stack.back();
    }
    if (token == "Do") {
      // PDF draws an image into the unit square, so the mapped square is its place on the page.
      // PDF's y grows upwards, so the largest y is the upper edge: on a page 842 high, an image
      // from 500 to 700 starts 142 from the top.
      const QRectF unit = stack.back().mapRect(QRectF(0, 0, 1, 1));
      return {unit.left(), pageHeight - unit.bottom(), unit.width(), unit.height()};
    }
    operands.clear();
  }
  return {};
}

TEST_F(Printing, ThePictureStartsItsShareOfThePrintableWidthFromThePrintableAreasEdge) {
  window->show();
  ASSERT_TRUE(window->CatalogView().ShowCatalogImage(2));
  window->Export().PrintCurrentImage(TPrintPresets{});
  const QRectF printable = window->Export().Printer().pageLayout().paintRect(QPageLayout::Point);
  ASSERT_GT(printable.left(), 5);  // a margin the picture could be shifted by twice
  const QRectF image = PrintedImageRect(pdf);
  // The presets' defaults are a border of 12 % and a width of 76 %. Counting the margin twice
  // would move the left edge by more than 5 points, well beyond the tolerance of 0.5.
  EXPECT_NEAR(image.left(), printable.left() + printable.width() * 0.12, 0.5);
  EXPECT_NEAR(image.width(), printable.width() * 0.76, 0.5);
  EXPECT_NEAR(image.height(), image.width() * 48 / 64, 0.5);
  EXPECT_GT(image.top(), printable.top());
  // pdfimages agrees on the size: 64 pixels across 76 % of the printable width.
  const std::string list = test::RunTool("pdfimages", {"-list", pdf}).out;
  // The row after the dashed rule is the first image. Its xppi is pixels per inch, at 72 points to
  // the inch: a printable width of 500 points gives 380 points, or 5.28 inches, and 64 pixels over
  // that make about 12.
  std::istringstream row(list.substr(list.rfind("---") + 3));
  std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, xppi;
  row >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi;
  EXPECT_EQ(width, "64") << list;
  EXPECT_NEAR(std::stod(xppi), 64 / (printable.width() * 0.76 / 72), 1) << list;
}

// Without a printer the box says so, and a PDF file chosen with "Imposta stampante" of the same
// settings dialog prints; a file that cannot be written is named, and the next choice prints.
TEST_F(Printing, AFailureNamesItsReasonAndAFileChosenInThePrintDialogPrints) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed here";
  window->show();
  ASSERT_TRUE(window->CatalogView().ShowCatalogImage(0));
  // Each handler is set before the click that opens its dialog. BtnStampaClick opens the settings,
  // whose handler opens Qt's print dialog and accepts the file there, and only then confirms the
  // settings.
  const auto printThroughTheDialogs = [this](const std::string& file) {
    test::WhenModal([&](QWidget* settings) {
      test::WhenModalAbove(settings, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* name = dialog->findChild<QLineEdit*>("filename");
        ASSERT_TRUE(printers && name) << "Qt's print dialog has changed";
        printers->setCurrentIndex(printers->count() - 1);  // printing into a file comes last
        name->setText(QString::fromStdString(file));
        dialog->accept();
      });
      test::Child<TPNGButton>(settings, "BtnPrintSettings")->click();
      test::Child<TPNGButton>(settings, "BtnConferma")->click();
    });
    window->Export().BtnStampaClick();
  };
  const auto pages = [](const std::string& file) { return test::RunTool("pdfinfo", {file}).out; };

  window->Export().Printer().setOutputFileName(QString());  // as on a machine without a printer
  window->Export().PrintCurrentImage(TPrintPresets{});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind("Nessuna stampante \xC3\xA8 installata.", 0), 0u) << boxes.boxes[0].text;
  printThroughTheDialogs(pdf);
  EXPECT_NE(pages(pdf).find("Pages:           1"), std::string::npos) << pages(pdf);

  // The folder does not exist, so the file cannot be created.
  const std::string unwritable = out.Path() + "missing/folder/printed.pdf";
  window->Export().Printer().setOutputFileName(QString::fromStdString(unwritable));
  window->Export().PrintCurrentImage(TPrintPresets{});
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "Impossibile scrivere il file di stampa " + unwritable + ".");
  const std::string again = out.Path() + "again.pdf";
  printThroughTheDialogs(again);
  EXPECT_NE(pages(again).find("Pages:           1"), std::string::npos) << pages(again);
  // Still two boxes: the print into the new file reported nothing.
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(Printing, TheDocumentIsWholeWhenTheJobSaysItIsDone) {
  std::string atDone = "not reported";
  test::WindowDriver driver([&](TFormVisualProgress& progress) {
    // Checked only the first time the label appears, and before the window is closed. If the label
    // never came, atDone would keep its starting text and fail the comparison below.
    if (progress.Model().Label == "Elaborazione terminata" && atDone == "not reported") atDone = test::QpdfProblems(pdf);
    test::CloseWhenFinished(progress);
  });
  window->Export().PrintSelectedImages(TPrintPresets{});
  EXPECT_EQ(atDone, "");
  EXPECT_EQ(test::QpdfProblems(pdf), "");
}

TEST_F(Printing, ThePrinterButtonFitsItsCaptionAndShowsItsPictureInBothLanguages) {
  std::filesystem::create_directories(GetAppSubFolder("Langs"));
  // The shipped picture, beside the test program as it is beside the program.
  const std::string picture = GetAppSubFolder("pics") + "BtnImpostaStampante.png";
  // Copied under a name with the process id and then renamed, so that another test process using
  // the same folder never finds a half-written picture.
  const std::string copy = picture + std::to_string(::getpid());
  std::filesystem::create_directories(GetAppSubFolder("pics"));
  std::filesystem::copy_file(RAVELO_SOURCE_DIR "/data/pics/BtnImpostaStampante.png", copy,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(copy, picture);
  const struct {
    const char* language;
    QString caption;
  } cases[] = {{"Italiano", "Imposta stampante"}, {"English", "Printer setup"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is given as a path from the Langs folder to the source tree, without the .lng
    // ending, so nothing is copied there. It must be set before the form is created for the
    // captions to follow it.
    ProgramSettings.Lingua =
        std::filesystem::relative(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + c.language, GetAppSubFolder("Langs"))
            .string();
    auto* dialog = CreateForm<TFormPrintSettings>(&window->Export().Printer());
    ASSERT_NE(dialog, nullptr);
    test::WhenModal([&c](QWidget* form) {
      auto* printer = test::Child<TPNGButton>(form, "BtnPrintSettings");
      EXPECT_EQ(printer->text(), c.caption);
      EXPECT_FALSE(printer->ImageNormal().isNull()) << "no picture";
      EXPECT_GE(printer->width(), printer->sizeHint().width());
      EXPECT_EQ(printer->height(), 32);
      for (const char* name : {"BtnConferma", "BtnAnnulla"})
        EXPECT_EQ(test::Child<TPNGButton>(form, name)->size(), QSize(98, 32)) << name;
      test::Child<TPNGButton>(form, "BtnAnnulla")->click();
    });
    // False because the handler pressed BtnAnnulla.
    EXPECT_FALSE(dialog->Execute());
  }
}

TEST_F(Printing, PresetsRoundTripThroughTheSettings) {
  TConfigurazione& config = *UserConfig();
  const TPrintPresets defaults = LoadPrintPresets(config);
  EXPECT_EQ(defaults.PageWidth, 76);
  EXPECT_EQ(defaults.BorderWidth, 12);
  EXPECT_FALSE(defaults.PageNumbers);
  // The flag and both numbers differ from the defaults checked above, so reading defaults again
  // could not pass for a successful save.
  ASSERT_TRUE(SavePrintPresets(config, {"[TblExtra.Title]", true, 50, 25}));
  const TPrintPresets back = LoadPrintPresets(config);
  EXPECT_EQ(back.Text, "[TblExtra.Title]");
  EXPECT_TRUE(back.PageNumbers);
  EXPECT_EQ(back.PageWidth, 50);
  EXPECT_EQ(back.BorderWidth, 25);
}

}  // namespace
}  // namespace ravelo
