/*
 * Checks the exact bytes that the PDF object types write, since a reader finds objects by byte
 * position and a stray character would shift them. Values are written into memory and compared
 * with their expected text. Objects added to a TPdfXref get a number and are then written by
 * reference inside containers, while the others are written in place. The last tests cover how
 * numbers and dates are formatted, also under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

#include "output/PdfObjects.h"
#include "tests/output/PdfTestSupport.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::Written;

TEST(PdfObjects, DirectValuesWriteTheirTextForms) {
  struct Case {
    std::unique_ptr<TPdfObject> object;
    std::string text;
  };
  // A plain array, because the unique_ptr in each case can be moved but not copied out of an
  // initializer list. Reals keep 15 significant digits: 0.1 + 0.2 is really 0.30000000000000004
  // and gives 0.3. They have no exponent, and negative zero loses its sign. Names escape
  // delimiters and bytes outside printable ASCII as #XX, while texts keep such bytes as they are
  // and escape with a backslash.
  Case cases[] = {
      {std::make_unique<TPdfNull>(), "null"},
      {std::make_unique<TPdfBoolean>(true), "true"},
      {std::make_unique<TPdfBoolean>(false), "false"},
      {std::make_unique<TPdfNumber>(-42), "-42"},
      {std::make_unique<TPdfNumber>(0), "0"},
      {std::make_unique<TPdfReal>(1.5), "1.5"},
      {std::make_unique<TPdfReal>(12.0), "12"},
      {std::make_unique<TPdfReal>(0.1 + 0.2), "0.3"},
      {std::make_unique<TPdfReal>(1.0 / 3.0), "0.333333333333333"},
      {std::make_unique<TPdfReal>(-0.0), "0"},
      {std::make_unique<TPdfReal>(1e20), "100000000000000000000"},
      {std::make_unique<TPdfReal>(0.00001), "0.00001"},
      {std::make_unique<TPdfText>("a(b)"), "(a\\(b\\))"},
      {std::make_unique<TPdfText>("\\\r\n\t\b\f"), "(\\\\\\r\\n\\t\\b\\f)"},
      {std::make_unique<TPdfText>("\xE9\x01"), "(\xE9\x01)"},
      {std::make_unique<TPdfName>("My Name"), "/My#20Name"},
      {std::make_unique<TPdfName>("a/b#c"), "/a#2Fb#23c"},
      {std::make_unique<TPdfName>("%()<>[]{}"), "/#25#28#29#3C#3E#5B#5D#7B#7D"},
      {std::make_unique<TPdfName>("\xE9~\x7F"), "/#E9~#7F"},
      {std::make_unique<TPdfArray>(), "[]"},
      {TPdfArray::CreateNumberArray(nullptr, {0, 0, 596, 842}), "[0 0 596 842 ]"},
      {std::make_unique<TPdfBinary>("<00 FF>"), "<00 FF>"},
  };
  for (auto& c : cases) EXPECT_EQ(Written(*c.object), c.text) << c.text;
}

// One letter outside the code page turns the whole text to UTF-16: the euro sign would fit, Ω does
// not. After the byte order mark FEFF comes the language "en" (656E) between two escape characters
// (001B), then the letters.
TEST(PdfObjects, TextOutsideWindows1252IsWrittenAsUnicodeString) {
  EXPECT_EQ(Written(*MakePdfText("caf\xC3\xA9")), "(caf\xE9)");
  EXPECT_EQ(Written(*MakePdfText("\xCE\xA9 \xE2\x82\xAC")), "<FEFF001B656E001B03A9002020AC>");
}

TEST(PdfObjects, DictionaryKeepsInsertionOrderAndMovesReplacedKeyToTheEnd) {
  TPdfDictionary dict;
  dict.PutEntry("Type", std::make_unique<TPdfName>("Page"));
  dict.PutEntry("Count", std::make_unique<TPdfNumber>(1));
  // A hidden entry can be looked up and counts in EntryCount, but is left out of the written text.
  dict.PutHiddenEntry("_Secret", std::make_unique<TPdfNumber>(7));
  dict.PutEntry("Type", std::make_unique<TPdfName>("Pages"));
  EXPECT_EQ(Written(dict), "<<\r\n/Count 1\r\n/Type /Pages\r\n>>");
  ASSERT_NE(dict.NumberEntry("_Secret"), nullptr);
  EXPECT_EQ(dict.NumberEntry("_Secret")->Value, 7);
  EXPECT_EQ(dict.EntryValue("type"), nullptr);  // keys compare with case
  dict.DropEntry("Count");
  dict.DropEntry("Absent");
  // The hidden entry and Type are left; dropping the absent key changed nothing.
  EXPECT_EQ(dict.EntryCount(), 2);
}

TEST(PdfObjects, IndirectObjectsAreWrittenByReferenceInsideContainers) {
  TPdfXref xref;
  auto* page = xref.Add(std::make_unique<TPdfDictionary>(&xref));
  page->PutEntry("Type", std::make_unique<TPdfName>("Page"));
  // The holder is given the table so that it can turn the number it writes, 1 0 R, back into the
  // object when asked for Kid.
  TPdfDictionary holder(&xref);
  holder.PutReference("Kid", *page);
  EXPECT_EQ(Written(holder), "<<\r\n/Kid 1 0 R\r\n>>");
  EXPECT_EQ(holder.DictionaryEntry("Kid"), page);
  EXPECT_EQ(TPdfDictionary().ArrayEntry("Kid"), nullptr);

  TPdfArray kids(&xref);
  kids.AppendReference(*page);
  kids.AppendReference(*page);
  EXPECT_EQ(Written(kids), "[1 0 R 1 0 R ]");
  EXPECT_EQ(kids.ItemAt(1), page);
  EXPECT_EQ(TPdfArray().ItemCount(), 0);

  TPdfMemoryOutput out;
  page->WriteIndirect(out);
  EXPECT_EQ(out.Data(), "1 0 obj\r\n<<\r\n/Type /Page\r\n>>\r\nendobj\r\n");
}

TEST(PdfObjects, MisusedObjectsRaiseInvalidOperation) {
  TPdfMemoryOutput out;
  // Never added to a table, so it has no number by which it could be written as an indirect object
  // or referred to.
  TPdfNumber direct(1);
  test::ExpectError<EPdfInvalidOperation>([&] { direct.WriteIndirect(out); },
                                          "internal error wrong object type");
  TPdfXref xref;
  test::ExpectError<EPdfInvalidOperation>([&] { xref.AddObject(TPdfVirtualObject::CreateVirtual(3)); },
                                          "AddObject --wrong object type.");
  EXPECT_THROW(TPdfArray().AppendReference(direct), EPdfInvalidOperation);
  // The wrong type is noticed before the first byte goes out.
  EXPECT_TRUE(out.Data().empty());
}

TEST(PdfObjects, StreamWritesItsDataUnchangedOrCompressed) {
  TPdfStream plain;
  plain.Bytes() = "BT\nET\n";
  // Length counts the 6 data bytes, not the line feed written before endstream; hence two line
  // feeds in a row here.
  EXPECT_EQ(Written(plain), "<<\r\n/Length 6\r\n/Filter []\r\n>>\r\nstream\r\nBT\nET\n\nendstream");

  TPdfStream packed;
  packed.Bytes() = std::string(1000, 'x');
  packed.Attributes().ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));
  const std::string text = Written(packed);
  // The first "stream\r\n" opens the data and is 8 bytes long. The end is searched from the back,
  // as compressed bytes could hold the same text by chance.
  const auto dataAt = text.find("stream\r\n") + 8;
  const auto dataEnd = text.rfind("\nendstream");
  const std::string data = text.substr(dataAt, dataEnd - dataAt);
  // Length is set by writing: it now holds the compressed size, while Bytes still holds the 1000
  // plain characters.
  EXPECT_EQ(packed.Attributes().NumberEntry("Length")->Value, static_cast<std::int64_t>(data.size()));
  EXPECT_NE(text.find("/Length " + std::to_string(data.size()) + "\r\n/Filter [/FlateDecode ]"),
            std::string::npos);
  EXPECT_EQ(test::Inflate(data), packed.Bytes());
}

TEST(PdfObjects, XrefTableLinesAreTwentyBytes) {
  TPdfXref xref;
  xref.Add(std::make_unique<TPdfNull>());
  // The offset is set by hand, as nothing is written here before the table; it appears padded to
  // ten digits. The count in the table, 2, includes the free entry 0.
  xref.EntryAt(1).ByteOffset = 15;
  EXPECT_EQ(xref.ObjectByNumber(1)->ObjectNumber(), 1);
  EXPECT_EQ(xref.ObjectByNumber(2), nullptr);
  TPdfMemoryOutput out;
  xref.WriteXrefTable(out);
  EXPECT_EQ(out.Data(), "xref\r\n0 2\r\n0000000000 65535 f\r\n0000000015 00000 n\r\n");
}

// Halves go towards plus infinity, so 0.125 gives 0.13 but -0.125 gives -0.12. Trailing zeros are
// dropped (595.999 becomes 596), and a value that rounds to zero has no minus sign.
TEST(PdfObjects, FormatPdfRealKeepsTwoDecimalsRoundedHalfUp) {
  const std::pair<double, const char*> cases[] = {
      {12, "12"},
      {1.25, "1.25"},
      {0.125, "0.13"},
      {-0.125, "-0.12"},
      {0.002, "0"},
      {1.5, "1.5"},
      {-0.004, "0"},
      {-0.006, "-0.01"},
      {-2, "-2"},
      {13.34f, "13.34"},
      {39.72f, "39.72"},
      {595.999, "596"},
      {1e16, "10000000000000000"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(FormatPdfReal(x), text) << x;
  EXPECT_THROW(FormatPdfReal(std::nan("")), EPdfInvalidValue);
}

// A locale whose decimal separator is a comma.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

// Builds a C locale with a decimal comma below dir; false when the machine cannot.
bool MakeCommaLocale(const test::TempDir& dir) {
  if (test::RunTool("localedef", {"-i", "it_IT", "-f", "UTF-8", dir.Path() + "it_IT.UTF-8"}).exitCode != 0)
    return false;
  ::setenv("LOCPATH", dir.Path().c_str(), 1);
  // setlocale returns null and changes nothing when the locale cannot be loaded.
  return std::setlocale(LC_NUMERIC, "it_IT.UTF-8") != nullptr;
}

TEST(PdfObjects, NumbersUseAFullStopInEveryLocale) {
  // The locale takes ownership of the facet, so there is no delete. This sets the C++ side;
  // MakeCommaLocale sets the C library's separator, which is kept apart.
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  test::TempDir dir;
  const bool commaC = MakeCommaLocale(dir);
  TPdfReal real(1.5);
  // Both texts are made while the comma is in force and checked after the locales are put back, so
  // that the checks and later tests run under the usual ones.
  const std::string formatted = FormatPdfReal(1.5), written = Written(real);
  char cText[16];
  // A control: shows whether the C library really wrote a comma at that moment.
  std::snprintf(cText, sizeof cText, "%.1f", 1.5);
  std::setlocale(LC_NUMERIC, "C");
  ::unsetenv("LOCPATH");
  std::locale::global(old);
  EXPECT_EQ(formatted, "1.5");
  EXPECT_EQ(written, "1.5");
  if (commaC) {
    EXPECT_STREQ(cText, "1,5");  // the C library did use the comma
  }
  // Notes in the test results whether the C locale part was tried, since a machine without the
  // locale passes without it.
  RecordProperty("c_locale_with_comma", commaC ? "checked" : "not available");
}

TEST(PdfObjects, FormatPdfDateWritesLocalDateWithoutZone) {
  EXPECT_EQ(FormatPdfDate(EncodeDateTime({2005, 3, 21, 14, 30, 5, 0})), "D:20050321143005");
  // Day 0 of the date type is 30 December 1899, at midnight.
  EXPECT_EQ(FormatPdfDate(0), "D:18991230000000");
}

}  // namespace
}  // namespace ravelo
