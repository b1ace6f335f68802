// Reports checked by real PDF readers: qpdf, pdfinfo, pdftotext, pdfimages and pdftoppm.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <set>

#include "output/PdfDoc.h"
#include "output/RpItem.h"
#include "output/RpReport.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::RunTool;

// Whether the tool's output holds a match of the pattern (Qt's expressions: the compiler warns
// inside the standard library's under the sanitizers).
bool Finds(const std::string& output, const char* pattern) {
  return QRegularExpression(QString::fromUtf8(pattern)).match(QString::fromStdString(output)).hasMatch();
}

// A two-page report: a label, a wrapped text, a red box, an RGB and an indexed picture.
class PdfPeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    path_ = dir_->Path() + "peers.pdf";
    TRpPage page;
    auto* panel = page.InsertControl(std::make_unique<TRpLayoutPanel>());
    panel->SetBounds(50, 100, 500, 600);

    auto label = std::make_unique<TRpLabel>();
    label->SetBounds(50, 0, 300, 30);  // page position (100, 100)
    label->SetCaption("Hello Report");
    label->SetFontSize(20);
    panel->InsertControl(std::move(label));

    auto text = std::make_unique<TRpText>();
    text->SetBounds(50, 40, 100, 100);  // page position (100, 140)
    text->SetFontName(TRpFontName::fnTimesRoman);
    text->SetFontSize(12);
    text->WordWrap = true;
    text->SetText("alpha beta gamma delta epsilon");
    panel->InsertControl(std::move(text));

    auto box = std::make_unique<TRpRect>();
    box->SetBounds(350, 200, 100, 50);  // page (400, 300) to (500, 350)
    box->FillColor = 0x000000FF;
    box->LineColor = clNone;
    panel->InsertControl(std::move(box));

    QImage rgb(40, 30, QImage::Format_RGB32);
    rgb.fill(qRgb(0, 200, 0));
    auto rgbItem = std::make_unique<TRpImage>();
    rgbItem->SetName("Green");
    rgbItem->SetBounds(50, 300, 80, 60);  // page (100, 400) to (180, 460)
    rgbItem->SetPicture(rgb);
    panel->InsertControl(std::move(rgbItem));

    QImage indexed(16, 16, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 255), qRgb(255, 255, 0)});
    indexed.fill(0);
    auto indexedItem = std::make_unique<TRpImage>();
    indexedItem->SetName("Blue");
    indexedItem->SetBounds(250, 300, 64, 64);  // page (300, 400) to (364, 464)
    indexedItem->SetPicture(indexed);
    indexedItem->SharedImage = false;
    panel->InsertControl(std::move(indexedItem));

    TRpReport report;
    report.SetFileName(path_);
    report.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    report.SetTitle("Peers");
    report.BeginDoc();
    for (int i = 0; i < 2; ++i) {
      report.Print(page);
      if (i == 0) report.BeginSave();
      report.SaveStep();
    }
    report.EndSave();
  }
  static void TearDownTestSuite() { delete dir_; }

  static test::TempDir* dir_;
  static std::string path_;
};
test::TempDir* PdfPeersTest::dir_ = nullptr;
std::string PdfPeersTest::path_;

// "Łódź € è ✓ Ω"
const std::string kLetters = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC \xC3\xA8 \xE2\x9C\x93 \xCE\xA9";

// Letters the standard fonts lack, first shown on the second page of a report saved page by
// page: they reach the PDF in an embedded system font; a letter no font has is noted.
class PdfLettersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    path_ = dir_->Path() + "letters.pdf";
    TRpPage page;
    auto* panel = page.InsertControl(std::make_unique<TRpLayoutPanel>());
    panel->SetBounds(50, 100, 500, 600);
    auto* label = panel->InsertControl(std::make_unique<TRpLabel>());
    label->SetBounds(0, 0, 400, 30);
    label->SetCaption("Plain");
    auto* text = panel->InsertControl(std::make_unique<TRpText>());
    text->SetBounds(0, 50, 90, 100);
    text->SetFontName(TRpFontName::fnTimesRoman);
    text->SetFontBold(true);
    text->WordWrap = true;
    TRpReport report;
    report.SetFileName(path_);
    report.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
    report.BeginDoc();
    report.Print(page);
    report.BeginSave();
    report.SaveStep();
    label->SetCaption(kLetters);
    text->SetText("\xCE\xA9mega \xEE\x80\x80 \xCE\xA9mega end");
    report.Print(page);
    report.SaveStep();
    missing_ = report.Document()->MissingCharacters();
    report.EndSave();
  }
  static void TearDownTestSuite() { delete dir_; }

  static test::TempDir* dir_;
  static std::string path_;
  static std::set<char32_t> missing_;
};
test::TempDir* PdfLettersTest::dir_ = nullptr;
std::string PdfLettersTest::path_;
std::set<char32_t> PdfLettersTest::missing_;

TEST_F(PdfLettersTest, PdftotextReadsEveryLetterBackAndQpdfFindsNoProblem) {
  EXPECT_EQ(test::QpdfProblems(path_), "");
  const auto text = RunTool("pdftotext", {"-f", "2", "-l", "2", path_, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.out;
  EXPECT_EQ(text.out,
            kLetters + "\n\n"
            "\xCE\xA9mega ?\n\xCE\xA9mega end\n\n\f");
}

TEST_F(PdfLettersTest, TheSystemFontIsEmbeddedAsASubsetAndTheMissingLetterIsNoted) {
  const auto fonts = RunTool("pdffonts", {path_});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.out;
  EXPECT_TRUE(Finds(fonts.out, R"(\n[A-Z]{6}\+\S+ +CID TrueType +Identity-H +yes +yes +yes)")) << fonts.out;
  EXPECT_EQ(missing_, std::set<char32_t>{U'\uE000'});
}

TEST_F(PdfPeersTest, QpdfFindsNoProblem) { EXPECT_EQ(test::QpdfProblems(path_), ""); }

TEST_F(PdfPeersTest, PdfinfoShowsProducerTitleAndPageSize) {
  const auto info = RunTool("pdfinfo", {path_});
  ASSERT_EQ(info.exitCode, 0) << info.out;
  for (const char* line :
       {R"(\nProducer:\s+Lumivex version 0\.9\n)", R"((^|\n)Title:\s+Peers\n)", R"(\nPages:\s+2\n)",
        R"(\nPage size:\s+596 x 842 pts)", R"(\nPDF version:\s+1\.2\n)"})
    EXPECT_TRUE(Finds(info.out, line)) << line << " missing in\n" << info.out;
}

TEST_F(PdfPeersTest, PdftotextFindsTheTextsWhereTheyWerePut) {
  const auto result = RunTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", path_, "-"});
  ASSERT_EQ(result.exitCode, 0) << result.out;
  // xMin, yMin, xMax, yMax from the top left corner of the page.
  const auto box = [&](const std::string& word) {
    const QRegularExpression re(QString::fromStdString(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word + "</word>"));
    const QRegularExpressionMatch m = re.match(QString::fromStdString(result.out));
    EXPECT_TRUE(m.hasMatch()) << word << " missing in\n" << result.out;
    return m.hasMatch() ? std::vector<double>{m.captured(1).toDouble(), m.captured(2).toDouble(),
                                              m.captured(3).toDouble(), m.captured(4).toDouble()}
                        : std::vector<double>{};
  };
  const auto hello = box("Hello");
  ASSERT_EQ(hello.size(), 4u);
  EXPECT_NEAR(hello[0], 100, 0.5);
  // The baseline is 0.85 x 20 = 17 points below the top of the label at 100.
  EXPECT_GT(hello[3], 117);
  EXPECT_LT(hello[1], 103);
  EXPECT_GT(hello[1], 97);
  // The wrapped text: three words fit a line 100 points wide, the rest goes below by the leading.
  const auto alpha = box("alpha");
  const auto delta = box("delta");
  ASSERT_EQ(alpha.size(), 4u);
  ASSERT_EQ(delta.size(), 4u);
  EXPECT_NEAR(alpha[0], 100, 0.5);
  EXPECT_NEAR(delta[0], 100, 0.5);
  EXPECT_NEAR(delta[1] - alpha[1], 14, 0.5);
}

TEST_F(PdfPeersTest, PdfimagesListsRgbAndIndexedImages) {
  const auto list = RunTool("pdfimages", {"-list", path_});
  ASSERT_EQ(list.exitCode, 0) << list.out;
  EXPECT_TRUE(Finds(list.out, R"(\n\s+1\s+0 image\s+40\s+30\s+rgb\s+3\s+8\s+image)")) << list.out;
  EXPECT_TRUE(Finds(list.out, R"(\n\s+1\s+1 image\s+16\s+16\s+index\s+1\s+8\s+image)")) << list.out;
  // Page 2 shows the shared green picture again and a new indexed one.
  EXPECT_TRUE(Finds(list.out, R"(\n\s+2\s+2 image\s+40\s+30\s+rgb)")) << list.out;
  EXPECT_TRUE(Finds(list.out, R"(\n\s+2\s+3 image\s+16\s+16\s+index)")) << list.out;
}

TEST_F(PdfPeersTest, PdftoppmRendersThePixelsWhereTheyWerePut) {
  const std::string prefix = dir_->Path() + "page";
  const auto result =
      RunTool("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", path_, prefix});
  ASSERT_EQ(result.exitCode, 0) << result.out;
  const QImage page(QString::fromStdString(prefix + ".png"));
  ASSERT_EQ(page.size(), QSize(596, 842));
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 &&
           std::abs(qBlue(a) - qBlue(b)) < 8;
  };
  EXPECT_TRUE(near(page.pixel(450, 325), qRgb(255, 0, 0)));  // the box
  EXPECT_TRUE(near(page.pixel(140, 430), qRgb(0, 200, 0)));  // the RGB picture
  EXPECT_TRUE(near(page.pixel(332, 432), qRgb(0, 0, 255)));  // the indexed picture
  EXPECT_TRUE(near(page.pixel(500, 600), qRgb(255, 255, 255)));
  EXPECT_TRUE(near(page.pixel(396, 325), qRgb(255, 255, 255)));  // just left of the box
}

// A picture whose stream is deflated in several blocks, half of them random bytes that do
// not compress: its pixels come back whole, and the page renders.
TEST(PdfPeersLargeImage, PdfimagesAndPdftoppmReadABlockCompressedPicture) {
  test::TempDir dir;
  const std::string path = dir.Path() + "large.pdf";
  QImage picture(500, 400, QImage::Format_RGB32);
  std::uint32_t seed = 1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      picture.setPixel(x, y, y < 200 ? (seed >> 8) : qRgb(x / 2, y / 2, 90));
    }
  TRpPage page;
  auto* panel = page.InsertControl(std::make_unique<TRpLayoutPanel>());
  panel->SetBounds(0, 0, 596, 842);
  auto* image = panel->InsertControl(std::make_unique<TRpImage>());
  image->SetBounds(40, 40, 500, 400);
  image->SetPicture(picture);
  TRpReport report;
  report.SetFileName(path);
  report.SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
  report.BeginDoc();
  report.Print(page);
  report.BeginSave();
  report.SaveStep();
  report.EndSave();

  EXPECT_EQ(test::QpdfProblems(path), "");
  const std::string prefix = dir.Path() + "image";
  const auto extracted = RunTool("pdfimages", {"-png", path, prefix});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.out;
  const QImage back = QImage(QString::fromStdString(prefix + "-000.png")).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(back == picture);
  const auto rendered = RunTool("pdftoppm", {"-r", "72", "-png", "-singlefile", path, dir.Path() + "page"});
  ASSERT_EQ(rendered.exitCode, 0) << rendered.out;
  const QImage shown(QString::fromStdString(dir.Path() + "page.png"));
  const QRgb middle = shown.pixel(40 + 250, 40 + 300);  // the gradient half: (125, 150, 90) give or take a row
  EXPECT_NEAR(qRed(middle), 125, 2);
  EXPECT_NEAR(qGreen(middle), 150, 2);
  EXPECT_EQ(qBlue(middle), 90);
}

// A peer that hangs fails its test in time, with what it printed, and is not left running.
TEST(PdfPeersTool, APeerThatDoesNotFinishIsStoppedAndSaysSo) {
  const test::ToolResult r = test::RunTool("sh", {"-c", "echo begun; exec sleep 600"}, 500);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_NE(r.out.find("begun"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sh did not finish within 500 ms"), std::string::npos) << r.out;
  EXPECT_EQ(test::RunTool("sh", {"-c", "exit 3"}).exitCode, 3);
}

}  // namespace
}  // namespace ravelo
