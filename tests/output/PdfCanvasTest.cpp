/*
 * Checks the PDF canvas by comparing the operators it writes into a page's content stream, mostly
 * as exact text, and the widths it measures. The fixture opens a document with one page and
 * empties its stream, so a test sees only its own output while the font and text state stay in
 * force. Tests that switch font or leading and want only the text operators clear the stream again
 * afterwards. The expected numbers follow from character widths at the given font size, from
 * rounding to two decimals, and from the rectangle passed in.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <set>

#include "output/PdfDoc.h"
#include "tests/output/PdfTestSupport.h"

namespace ravelo {
namespace {

// A document with one page whose content starts empty (the default font line removed).
class PdfCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.InitDocument();
    doc_.AddPage();
    Clear();
  }
  TPdfCanvas& Canvas() { return doc_.Canvas(); }
  std::string Content() { return Canvas().Contents()->Bytes(); }
  // Empties the bytes only. The canvas still remembers its font and spacing, so text drawn
  // afterwards has no font line in front of it.
  void Clear() { Canvas().Contents()->Bytes().clear(); }
  TPdfDoc doc_;
};

TEST_F(PdfCanvasTest, EveryPageStartsWithArialTenAndSameFontWritesOnce) {
  // Uses a document of its own, because the fixture has already removed the opening font line that
  // is checked here.
  TPdfDoc doc;
  doc.InitDocument();
  doc.AddPage();
  EXPECT_EQ(doc.Canvas().Contents()->Bytes(), "/F0 10 Tf\n");
  doc.Canvas().UseFont("Times-Roman", 12);
  doc.Canvas().UseFont("Times-Roman", 12);
  doc.Canvas().UseFont("Arial", 12);
  EXPECT_EQ(doc.Canvas().Contents()->Bytes(), "/F0 10 Tf\n/F1 12 Tf\n/F0 12 Tf\n");
  const TPdfDictionary* fonts = doc.PageResource(doc.Canvas().Page(), "Font");
  // Three font lines but two resources: going back to Arial reuses the name F0 with a new size.
  EXPECT_EQ(fonts->EntryCount(), 2);
  doc.AddPage();
  EXPECT_EQ(doc.Canvas().Contents()->Bytes(), "/F0 10 Tf\n");
  EXPECT_EQ(doc.Canvas().Attribute().Font()->RegisteredName(), "Arial");
}

TEST_F(PdfCanvasTest, MeasureWidthFollowsTheStandardMetrics) {
  TPdfCanvasAttribute& state = Canvas().Attribute();
  // A and B are both 0.667 of the font size wide: 2 x 6.67 = 13.34 at size 10.
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("AB"), 13.34f);
  EXPECT_EQ(FormatPdfReal(Canvas().MeasureWidth("AB")), "13.34");
  // Spacing counts between characters and not after the last, so two characters gain 1, not 2.
  state.SetCharSpace(1);
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("AB"), 14.34f);
  // Zero-width codes get no character spacing either.
  for (const char c : {'\x7F', '\x81', '\x8D', '\x8F', '\x90', '\x9D', '\xA0', '\xAD'})
    EXPECT_FLOAT_EQ(Canvas().MeasureWidth(std::string("A") + c), 6.67f) << int(static_cast<unsigned char>(c));
  state.SetCharSpace(0);
  state.SetWordSpace(5);
  // Word spacing likewise leaves out a space at the end: "A " stays at 9.45, while " A" gains the
  // 5 and measures 14.45.
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("A "), 6.67f + 2.78f);
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth(" A"), 2.78f + 5 + 6.67f);
  state.SetWordSpace(0);
  state.SetHorizontalScaling(50);
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("AB"), 6.67f);
  state.SetHorizontalScaling(100);
  // A text exactly as wide as the limit still fits: 13.34 holds two characters, 13.3 only one.
  EXPECT_EQ(Canvas().FitCount("ABAB", 13.34f), 2);
  EXPECT_EQ(Canvas().FitCount("ABAB", 13.3f), 1);
  EXPECT_EQ(Canvas().FitCount("AB", 100), 2);

  Canvas().UseFont("FixedWidth", 10);
  // In the fixed font each code is 6 wide at size 10, even 0x7F, which has no width in Arial: 3 x
  // 6 = 18.
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("\x7F\x80\xFF"), 18);
  Canvas().UseFont("Times-Roman", 10);
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("\x80"), 5);
  Canvas().UseFont("Arial-BoldItalic", 10);
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("\x80"), 5.56f);
}

TEST_F(PdfCanvasTest, TextStateRangesAreChecked) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The NaN case matters because every comparison with NaN is false, so a test for "too small or
  // too large" alone would let it through.
  const Case cases[] = {
      {[&] { Canvas().SetWordSpace(-1); }, "SetWordSpace --invalid word space"},
      {[&] { Canvas().SetCharSpace(-30.5f); }, "SetCharSpace --invalid char space"},
      {[&] { Canvas().SetCharSpace(300.5f); }, "SetCharSpace --invalid char space"},
      {[&] { Canvas().SetCharSpace(std::nanf("")); }, "SetCharSpace --invalid char space"},
      {[&] { Canvas().SetLeading(301); }, "SetLeading --invalid font size"},
      {[&] { Canvas().Attribute().SetHorizontalScaling(9); }, "SetHorizontalScaling --invalid font size"},
      {[&] { Canvas().Attribute().SetFontSize(-1); }, "SetCharSpace --invalid font size"},
  };
  for (const Case& c : cases) test::ExpectError<EPdfInvalidValue>(c.call, c.message);
  // A refused value leaves no operator behind, so the stream is still empty after all the cases.
  EXPECT_EQ(Content(), "");
  // A font size out of range fails after its operator was written.
  EXPECT_THROW(Canvas().UseFont("Arial", 301), EPdfInvalidValue);
  EXPECT_EQ(Content(), "/F0 301 Tf\n");
}

TEST_F(PdfCanvasTest, OperatorsWriteOneLineEach) {
  Canvas().SaveState();
  // Numbers are rounded to two decimals: 10.005 is written as 10.01, and -0.004 as 0 without a
  // minus sign.
  Canvas().ConcatMatrix(1, 0, 0, 1, 10.005f, -0.004f);
  Canvas().SetDashPattern({16, 8}, 0);
  // A pattern that starts with 0 is written as an empty array, a solid line, though its phase of 2
  // is kept.
  Canvas().SetDashPattern({0, 3}, 2);
  Canvas().SetDashPattern({}, 0);
  Canvas().SetLineWidth(0.5f);
  Canvas().MoveTo(1, 2);
  Canvas().LineTo(3, 4);
  Canvas().Rectangle(0, 0, 596, 842);
  Canvas().CloseFillAndStroke();
  Canvas().SetCharSpace(1.5f);
  // Setting the value already in force writes nothing, so "1.5 Tc" is expected once.
  Canvas().SetCharSpace(1.5f);
  Canvas().SetWordSpace(2);
  Canvas().SetLeading(14);
  // Red is the lowest byte, so 255 is pure red. In the next colour 0x80 / 255 rounds to 0.5 for
  // red and green, and blue is 1.
  Canvas().SetFillRGB(255);
  Canvas().SetStrokeRGB(0x00FF8080);
  // This is 0xFF000005. Read as plain components it would give a red of 0.02, but black is
  // expected, so a set high byte changes how the value is read.
  Canvas().SetFillRGB(-16777211);
  Canvas().ShowText("a(b)\\");
  Canvas().RestoreState();
  EXPECT_EQ(Content(),
            "q\n1 0 0 1 10.01 0 cm\n[16 8 ] 0 d\n[] 2 d\n[] 0 d\n0.5 w\n1 2 m\n3 4 l\n0 0 596 842 re\nb\n"
            "1.5 Tc\n2 Tw\n14 TL\n1 0 0 rg\n0.5 0.5 1 RG\n0 0 0 rg\n(a\\(b\\)\\\\) Tj\nQ\n");
}

// "Ω" (Windows-1252 lacks it) is shown and measured in an embedded system font, between the
// standard font's runs; a private-use letter no font has is shown as "?" and noted.
TEST_F(PdfCanvasTest, LettersTheStandardFontLacksSwitchToAnEmbeddedFontAndBack) {
  const std::string omega = "\xCE\xA9";
  Canvas().ShowText("a" + omega + omega + "b\xEE\x80\x80");
  // The glyph number depends on the system font found, so the pattern only asks for four hex
  // digits repeated once, as the same letter is shown twice.
  const QRegularExpression shown(
      QRegularExpression::anchoredPattern("\\(a\\) Tj\n/U0 10 Tf\n<([0-9A-F]{4})\\1> Tj\n/F0 10 Tf\n\\(b\\?\\) Tj\n"));
  EXPECT_TRUE(shown.match(QString::fromStdString(Content())).hasMatch()) << Content();
  EXPECT_EQ(doc_.MissingCharacters(), std::set<char32_t>{U'\uE000'});
  const float width = Canvas().MeasureWidth(omega);
  EXPECT_GT(width, 0);
  EXPECT_NE(width, Canvas().MeasureWidth("?"));
  EXPECT_FLOAT_EQ(Canvas().MeasureWidth("a" + omega), Canvas().MeasureWidth("a") + width);
  // Fit counts are bytes of whole characters.
  EXPECT_EQ(Canvas().FitCount(omega + omega + omega, width * 2.5f), 4);
}

TEST_F(PdfCanvasTest, TextInRectIsPlacedByAlignment) {
  struct Case {
    TPdfAlignment alignment;
    const char* text;
    float right;
    const char* td;
  };
  Canvas().UseFont("FixedWidth", 10);
  Clear();
  // The baseline lies 8.5 below the top edge, 700 - 8.5 = 691.5, and the left edge of 10 is added
  // to each offset: 10 + 88 = 98 for right alignment, 10 + 44 = 54 for centred.
  const Case cases[] = {
      {TPdfAlignment::taLeftJustify, "AB", 100, "10 691.5 Td"},
      {TPdfAlignment::taRightJustify, "AB", 100, "98 691.5 Td"},  // 100 - 12
      {TPdfAlignment::taCenter, "AB", 100, "54 691.5 Td"},        // (100 - 12) / 2
      {TPdfAlignment::taCenter, "A", 15, "14 691.5 Td"},          // 4.5 goes to the even 4
      {TPdfAlignment::taCenter, "A", 17, "16 691.5 Td"},          // 5.5 goes to the even 6
  };
  for (const Case& c : cases) {
    Clear();
    Canvas().DrawTextInRect(MakePdfRect(10, 700, 10 + c.right, 600), c.text, c.alignment, false);
    EXPECT_EQ(Content(), std::string("BT\n") + c.td + "\n(" + c.text + ") Tj\nET\n") << c.td;
  }
  Canvas().UseFont("Arial", 10);
  Clear();
  // Right-aligned text starts at the right edge minus its width to the nearest point.
  const std::string wide = "AAAAAAA\x7F";  // 7 x 6.67 = 46.69
  // With clipping the rectangle is made the clip path between q and Q, so the limit ends with this
  // text. The width 46.69 rounds to 47, which puts the start at 53.
  Canvas().DrawTextInRect(MakePdfRect(0, 100, 100, 0), wide, TPdfAlignment::taRightJustify, true);
  EXPECT_EQ(Content(),
            "q\n0 100 m\n0 0 l\n100 0 l\n100 100 l\nh\nW\nn\nBT\n53 91.5 Td\n(AAAAAAA\x7F) Tj\nET\nQ\n");
}

TEST_F(PdfCanvasTest, WrappedTextBreaksAtLineEndsAndAtTheRightEdge) {
  Canvas().UseFont("FixedWidth", 10);  // 6 points a character
  Canvas().SetLeading(12);
  Clear();
  // Sixty points hold ten characters. With word wrap the line breaks after the last space that
  // fits, and "ccc" moves down whole; without it, below, the line is cut at ten characters and the
  // rest is dropped.
  Canvas().DrawWrappedText(MakePdfRect(0, 100, 60, 0), "aaa bbb ccc\r\ndd", true);
  EXPECT_EQ(Content(), "BT\n0 91.5 Td\n(aaa bbb ) Tj\nT*\n(ccc) Tj\nT*\n(dd) Tj\nET\n");

  Clear();
  Canvas().DrawWrappedText(MakePdfRect(0, 100, 60, 0), "aaa bbb ccc\r\ndd", false);
  EXPECT_EQ(Content(), "BT\n0 91.5 Td\n(aaa bbb cc) Tj\nT*\n(dd) Tj\nET\n");

  // The second line would come closer than the font size to the bottom: only the first shows.
  Clear();
  Canvas().DrawWrappedText(MakePdfRect(0, 100, 60, 79), "aaa\r\nbbb", false);
  // The move to the next line is written before the room is checked, so a T* remains with no text
  // after it.
  EXPECT_EQ(Content(), "BT\n0 91.5 Td\n(aaa) Tj\nT*\nET\n");

  Clear();
  Canvas().DrawWrappedText(MakePdfRect(0, 100, 60, 0), "x\r\n\r\ny", false);
  // An empty line writes only its T*, without an empty text operator.
  EXPECT_EQ(Content(), "BT\n0 91.5 Td\n(x) Tj\nT*\nT*\n(y) Tj\nET\n");
}

TEST_F(PdfCanvasTest, PageStateComesBackWhenSwitchingToALeftPage) {
  TPdfDictionary& first = Canvas().Page();
  Canvas().UseFont("Times-Bold", 20);
  Canvas().SetCharSpace(2);
  doc_.AddPage();
  EXPECT_EQ(Canvas().Attribute().CharSpace(), 0);
  // Content() returns a copy of the current page's stream, so it must be taken before switching
  // back to the first page.
  const std::string secondContent = Content();
  Canvas().SwitchToPage(&first);
  EXPECT_EQ(Canvas().Attribute().Font()->RegisteredName(), "Times-Bold");
  EXPECT_EQ(Canvas().Attribute().FontSize(), 20);
  EXPECT_EQ(Canvas().Attribute().CharSpace(), 2);
  EXPECT_EQ(secondContent, "/F0 10 Tf\n");
}

TEST_F(PdfCanvasTest, MediaBoxSizeCanChange) {
  Canvas().SetMediaWidth(842);
  Canvas().SetMediaHeight(596);
  EXPECT_EQ(Canvas().PageHeight(), 596);
  // Without its own box the page reports a height of 842 again and no longer 596, and a width
  // can't be set, as there is no entry to change.
  Canvas().Page().DropEntry("MediaBox");
  EXPECT_EQ(Canvas().PageHeight(), 842);
  test::ExpectError<EPdfInvalidOperation>([&] { Canvas().SetMediaWidth(1); },
                                          "Can not chenge width of this page..");
}

}  // namespace
}  // namespace ravelo
