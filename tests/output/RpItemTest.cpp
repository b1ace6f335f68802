/*
 * Checks the report items by comparing the PDF operators they write with exact text. An item is
 * placed on the fixture's panel, the page is printed, and the content stream comes back as a
 * string; a test may change the item and print again in the same document. Item positions are
 * measured from the top left of the panel, while PDF counts from the bottom of a page 842 points
 * high, so the panel's top at 200 appears as 642. Two tests paint labels into an image instead and
 * look at the pixels.
 */
#include <gtest/gtest.h>

#include "foundation/Random.h"
#include "output/RpItem.h"
#include "tests/output/PdfTestSupport.h"

namespace ravelo {
namespace {

// A page with one panel at (100, 200); items go on the panel, and Print() returns what the
// page's content stream holds after the default font line.
class RpItemTest : public ::testing::Test {
 protected:
  // The page owns the panel, and panel_ only points to it. BeginDoc has to come before the first
  // Print().
  void SetUp() override {
    auto panel = std::make_unique<TRpLayoutPanel>();
    panel->SetBounds(100, 200, 400, 300);
    panel_ = page_.InsertControl(std::move(panel));
    report_.BeginDoc();
  }
  // The panel takes ownership, and the returned pointer lets a test change the item between
  // prints. The position adds to the panel's: left 10 prints at 110.
  template <class T>
  T* Add(const std::string& name, int left, int top, int width, int height) {
    auto item = std::make_unique<T>();
    item->SetName(name);
    item->SetBounds(left, top, width, height);
    return panel_->InsertControl(std::move(item));
  }
  // Cuts off the length of the font line without comparing it, so the expected texts start after
  // it. A label in that same font at size 10 writes no font line of its own.
  std::string Print() {
    report_.Print(page_);
    const std::string content = report_.Document()->Canvas().Contents()->Bytes();
    return content.substr(std::string("/F0 10 Tf\n").size());
  }
  TRpReport report_;
  TRpPage page_;
  TRpLayoutPanel* panel_ = nullptr;
};

TEST_F(RpItemTest, JustifiedLabelSpreadsItsCharactersOverTheBox) {
  auto* label = Add<TRpLabel>("Lbl", 0, 0, 100, 20);
  label->SetCaption("ABC");
  label->SetFontSize(10);
  label->AlignJustified = true;
  // At size 10 the three letters take 6.67 + 6.67 + 7.22 = 20.56 points, and the remaining 79.44
  // is shared by two gaps of 39.72. The baseline lies 0.85 of the font size below the top: 642 -
  // 8.5 = 633.5.
  EXPECT_EQ(Print(), "0 0 0 rg\n39.72 Tc\nBT\n100 633.5 Td\n(ABC) Tj\nET\n");

  label->SetCaption("A");
  // A single character has no gap to widen, so no spacing is written and nothing is divided by
  // zero.
  EXPECT_EQ(Print(), "0 0 0 rg\nBT\n100 633.5 Td\n(A) Tj\nET\n");

  // The one gap would have to take 1000 - 13.34 = 986.66 points, which is refused while printing,
  // not when the width is set.
  label->SetCaption("AB");
  label->SetWidth(1000);
  test::ExpectError<EPdfInvalidValue>([&] { Print(); }, "SetCharSpace --invalid char space");
}

TEST_F(RpItemTest, LabelWritesFontColourAndAlignedText) {
  auto* label = Add<TRpLabel>("Lbl", 10, 20, 100, 20);
  EXPECT_EQ(Print(), "");  // an empty caption writes nothing, not even its font
  label->SetCaption("AB");
  label->SetFontName(TRpFontName::fnTimesRoman);
  label->SetFontBold(true);
  // Red is the lowest byte of a colour, so 255 prints as "1 0 0 rg".
  label->SetFontColor(255);
  label->SetCharSpace(1);
  label->Alignment = TPdfAlignment::taRightJustify;
  // Times-Bold 12: A 8.66 + B 8 + one spacing = 17.67; the right edge 210 minus 18.
  EXPECT_EQ(Print(), "/F1 12 Tf\n1 0 0 rg\n1 Tc\nBT\n192 611.8 Td\n(AB) Tj\nET\n");
  // The setter accepts this size; the error comes with the printing.
  label->SetFontSize(301);
  test::ExpectError<EPdfInvalidValue>([&] { Print(); }, "SetCharSpace --invalid font size");
}

TEST_F(RpItemTest, LabelPropertiesKeepTheirRules) {
  TRpLabel label;
  test::ExpectError<EPdfInvalidValue>([&] { label.SetFontColor(0x10000000); },
                                      "the color you selected is not allowed.");
  label.SetFontColor(-5);  // system colours are allowed, and print as black
  EXPECT_EQ(label.FontColor(), -5);
  // A size of 0 and a negative word space are ignored, and the earlier values stay.
  label.SetFontSize(0);
  label.SetWordSpace(-1);
  EXPECT_EQ(label.FontSize(), 12);
  EXPECT_EQ(label.WordSpace(), 0);
  // The screen size is three quarters of the PDF size: 12 gives 9.
  EXPECT_EQ(label.ScreenFont().Size, 9);
  label.SetFontSize(14);
  EXPECT_EQ(label.ScreenFont().Size, 10);  // 10.5 goes to the even 10

  // Bold and italic become a suffix of the PDF name but leave the screen font's name alone. Plain
  // Times has the suffix "-Roman", plain Arial none.
  const std::tuple<TRpFontName, bool, bool, const char*, const char*> names[] = {
      {TRpFontName::fnArial, false, false, "Arial", "Arial"},
      {TRpFontName::fnArial, true, true, "Arial-BoldItalic", "Arial"},
      {TRpFontName::fnTimesRoman, false, false, "Times-Roman", "Times New Roman"},
      {TRpFontName::fnTimesRoman, false, true, "Times-Italic", "Times New Roman"},
      {TRpFontName::fnFixedWidth, true, false, "FixedWidth-Bold", "Courier New"},
  };
  for (const auto& [font, bold, italic, pdf, screen] : names) {
    label.SetFontName(font);
    label.SetFontBold(bold);
    label.SetFontItalic(italic);
    EXPECT_EQ(label.PdfFontName(), pdf);
    EXPECT_EQ(label.ScreenFont().Name, screen);
  }
}

TEST_F(RpItemTest, TextBreaksAtLineEndsAndTrimsItsText) {
  auto* text = Add<TRpText>("Txt", 0, 0, 300, 100);
  // The blanks before the first line and the empty lines at the end are trimmed from the text as a
  // whole.
  text->SetLines({"  first line", "second line", "", ""});
  EXPECT_EQ(text->Text(), "first line\r\nsecond line");
  text->SetFontSize(10);
  EXPECT_EQ(Print(), "0 0 0 rg\n14 TL\nBT\n100 633.5 Td\n(first line) Tj\nT*\n(second line) Tj\nET\n");
  // Each of the three kinds of line end breaks once; "\r\n" does not leave an empty line between a
  // and b.
  text->SetText("a\r\nb\nc\rd");
  EXPECT_EQ(text->Lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(RpItemTest, SharedImageIsMadeOnceAndOwnImagesGetFreshNames) {
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(qRgb(0, 128, 0));
  auto* shared = Add<TRpImage>("Logo", 0, 0, 80, 60);
  shared->SetPicture(picture);
  auto* own = Add<TRpImage>("Shot", 0, 100, 80, 60);
  own->SetPicture(picture);
  own->SharedImage = false;
  // A fixed seed makes the numbers drawn from this source the same in every run.
  RandomSource::ForThisThread().Seed(7);
  const std::string first = Print();
  const std::string second = Print();
  // The last two numbers of the matrix are the lower left corner: 842 - 200 - 60 = 582 for the
  // first picture, and 100 less for the second.
  EXPECT_EQ(first.substr(0, first.find("/Shot")),
            "q\n80 0 0 60 100 582 cm\n/Logo Do\nQ\nq\n80 0 0 60 100 482 cm\n");
  EXPECT_NE(second.find("/Logo Do"), std::string::npos);
  const auto nameOf = [](const std::string& content) {
    const auto at = content.find("/Shot");
    return content.substr(at, content.find(' ', at) - at);
  };
  EXPECT_NE(nameOf(first), nameOf(second));
  EXPECT_EQ(report_.Document()->Xref().EntryCount(), 12);  // 3 images in all
}

TEST_F(RpItemTest, UnstretchedPictureIsCutToTheBox) {
  QImage picture(200, 100, QImage::Format_Indexed8);
  // Pixels of an indexed image refer to its colour table, which is empty until this call.
  picture.setColorCount(2);
  picture.fill(0);
  auto* image = Add<TRpImage>("Pic", 10, 10, 50, 40);
  image->SetPicture(picture);
  image->Stretch = false;
  // The clip is the box, with its bottom at 842 - 250 = 592. The picture keeps its 200 by 100 and
  // hangs from the top of the box, so its own bottom is 842 - 210 - 100 = 532.
  EXPECT_EQ(Print(), "q\n110 592 50 40 re\nW\nn\n200 0 0 100 110 532 cm\n/Pic Do\nQ\n");
  image->SetPicture(QImage());
  EXPECT_EQ(Print(), "");
}

TEST_F(RpItemTest, RectanglePrintsItsPathFillAndLine) {
  auto* rect = Add<TRpRect>("Box", 0, 0, 50, 20);
  rect->FillColor = 0x0000FF00;
  rect->LineColor = 0;
  rect->SetLineWidth(2);
  // The path runs from the first pixel to the last, so a box of 50 by 20 spans 49 by 19: 100 to
  // 149 and 642 to 623. The closing operator depends on what is set: b fills and strokes, f only
  // fills, s only strokes.
  EXPECT_EQ(Print(), "[] 0 d\n100 642 m\n149 642 l\n149 623 l\n100 623 l\n0 1 0 rg\n0 0 0 RG\n2 w\nb\n");
  rect->LineColor = clNone;
  EXPECT_EQ(Print(), "[] 0 d\n100 642 m\n149 642 l\n149 623 l\n100 623 l\n0 1 0 rg\nh\nf\n");
  rect->FillColor = clNone;
  rect->LineColor = 0x000000FF;
  rect->LineStyle = TRpPenStyle::psDashDot;
  EXPECT_EQ(Print(), "[8 7 2 7 ] 0 d\n100 642 m\n149 642 l\n149 623 l\n100 623 l\n1 0 0 RG\n2 w\ns\n");
  // One pixel high: a stroked line; without a line nothing.
  rect->SetHeight(1);
  rect->LineStyle = TRpPenStyle::psSolid;
  // With a height of 1 the top and bottom edges fall together, so the path has just two points.
  EXPECT_EQ(Print(), "[] 0 d\n100 642 m\n149 642 l\n1 0 0 RG\n2 w\nS\nn\n");
  rect->LineStyle = TRpPenStyle::psClear;
  EXPECT_EQ(Print(), "");
}

TEST_F(RpItemTest, DesignViewOfALabelIsMeasuredWithThePdfMetrics) {
  auto* label = Add<TRpLabel>("Lbl", 0, 0, 200, 30);
  label->SetCaption("IIII");
  label->SetFontSize(24);
  QImage image(200, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  label->Paint(painter);
  painter.end();
  // The characters stand 6.67 points apart (Arial "I" is 278 / 1000 of 24 points).
  int inked = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 30; ++y) inked += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(inked, 0);
  // The text ends at 4 * 6.672 = 26.7, so column 40 must be blank; letters set wider than the PDF
  // metrics could reach it.
  for (int y = 0; y < 30; ++y) EXPECT_EQ(image.pixel(40, y), qRgb(255, 255, 255));
  EXPECT_NEAR(label->GetTextWidth(), 4 * 6.672f, 0.001f);
}

// "ΩΩΩ" (Windows-1252 lacks Ω): three characters to spread, measured in the embedded font, and
// drawn in the design view where the PDF puts them.
TEST_F(RpItemTest, LettersBeyondWindows1252AreSpreadMeasuredAndShownOneByOne) {
  auto* label = Add<TRpLabel>("Lbl", 0, 0, 100, 20);
  // Each letter is two bytes in UTF-8, so counting bytes would find six characters here.
  label->SetCaption("\xCE\xA9\xCE\xA9\xCE\xA9");
  label->SetFontSize(10);
  const float width = label->GetTextWidth();
  label->SetCaption("???");
  EXPECT_GT(width, label->GetTextWidth() + 1);  // not measured as the "?" they once became
  label->SetCaption("\xCE\xA9\xCE\xA9\xCE\xA9");
  QImage image(100, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  label->Paint(painter);
  painter.end();
  const auto inkedColumns = [&](int from, int to) {
    int inked = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < 20; ++y) inked += qGray(image.pixel(x, y)) < 128;
    return inked;
  };
  // The letters are equally wide, so the third one starts at two thirds of the width. Ink from
  // there on shows that it was drawn in its own place.
  const int third = static_cast<int>(width * 2 / 3);
  EXPECT_GT(inkedColumns(third, static_cast<int>(width)), 0);
  // Two columns are left for the soft edge of the last letter.
  EXPECT_EQ(inkedColumns(static_cast<int>(width) + 2, 100), 0);
  label->AlignJustified = true;
  const std::string content = Print();
  // Three letters leave two gaps; spreading by bytes would divide by five.
  EXPECT_NE(content.find(FormatPdfReal((100 - width) / 2) + " Tc\n"), std::string::npos) << content;
}

}  // namespace
}  // namespace ravelo
