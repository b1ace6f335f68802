/*
 * Checks the text format of a layer file in both directions: SchemaFileBytes writes the general
 * section and the given sections as bytes, and ParseSchemaSections turns bytes back into named
 * lists of lines. SchemaScala then picks one number out of the parsed sections, while
 * EncodeTextValue and DecodeTextValue pack several lines of text into a single value and unpack
 * them. The textual form of a font is covered at the end.
 */
#include <gtest/gtest.h>

#include "designer/Oggetto.h"
#include "designer/Schemafile.h"

namespace ravelo {
namespace {

std::vector<std::string> Names(const std::vector<TSchemaSection>& sections) {
  std::vector<std::string> names;
  for (const auto& s : sections) names.push_back(s.Name);
  return names;
}

TEST(Schemafile, EmptyLayerIsTheTwoGeneralLines) {
  EXPECT_EQ(SchemaFileBytes(10, {}), "[*Generale*]\r\nScala=10\r\n");
  EXPECT_EQ(SchemaFileBytes(15, {}), "[*Generale*]\r\nScala=15\r\n");
}

// A leading bracket alone opens a section, and the name is cut by position: "[ab" gives "a" and a
// lone "[" gives an empty name. Lines ahead of the first header are dropped, and a repeated name
// makes a second section instead of joining the first.
TEST(Schemafile, ReaderSplitsSectionsByTheirHeaders) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    std::vector<int> lineCounts;
  };
  const Case cases[] = {
      {"empty file", "", {}, {}},
      {"no header", "X=1\r\nY=2\r\n", {}, {}},
      {"blank first line", "\r\n[*Generale*]\r\nScala=10\r\n", {"*Generale*"}, {1}},
      {"lines before the first header", "junk\r\nX=1\r\n[A]\r\nKindOf=Forma\r\n", {"A"}, {1}},
      {"header on the last line", "[*Generale*]\r\nScala=10\r\n[Last]", {"*Generale*", "Last"}, {1, 0}},
      {"name is the line less its first and last character", "[Freccia_1]\n[ab\n[\n", {"Freccia_1", "a", ""}, {0, 0, 0}},
      {"same name twice", "[A]\nX=1\n[A]\nX=2\n", {"A", "A"}, {1, 1}},
      {"bare line feeds and a missing last line end", "[A]\nX=1\nY=2", {"A"}, {2}},
  };
  for (const Case& c : cases) {
    const auto sections = ParseSchemaSections(c.bytes);
    EXPECT_EQ(Names(sections), c.names) << c.what;
    // Bounded by both sizes, so a wrong number of sections fails in the name comparison above and
    // does not index past the end here.
    for (std::size_t i = 0; i < c.lineCounts.size() && i < sections.size(); ++i)
      EXPECT_EQ(sections[i].Lines.Count(), c.lineCounts[i]) << c.what;
  }
}

TEST(Schemafile, ScalaIsReadWithinItsRange) {
  struct Case {
    std::string bytes;
    int expected;
  };
  // The 7 passed in comes back when there is no general section, as in an empty file or one with
  // just [A]. Once that section exists, a missing, non-numeric, overflowing or out-of-range Scala
  // gives 10 instead: 0 and 101 are refused, 100 is taken.
  const Case cases[] = {
      {"[*Generale*]\r\nScala=15\r\n", 15}, {"[*Generale*]\r\nScala=x\r\n", 10}, {"[*Generale*]\r\n", 10},
      {"[*Generale*]\r\nScala=0\r\n", 10},  {"[*Generale*]\r\nScala=101\r\n", 10}, {"[*Generale*]\r\nscala=100\r\n", 100},
      {"[*Generale*]\r\nScala=-3\r\n", 10}, {"[*Generale*]\r\nScala=99999999999999\r\n", 10},
      {"", 7},                              {"[A]\r\nScala=20\r\n", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(SchemaScala(ParseSchemaSections(c.bytes), 7), c.expected) << c.bytes;
}

TEST(Schemafile, TextValuesEndEveryLineWithTheSectionSign) {
  struct Case {
    std::vector<std::string> lines;
    std::string value;
  };
  const Case cases[] = {
      {{}, ""},
      {{"A", "", "B"}, "A\xC2\xA7\xC2\xA7"
                       "B\xC2\xA7"},
      {{""}, "\xC2\xA7"},
      {{"Città"}, "Città\xC2\xA7"},
  };
  for (const Case& c : cases) {
    // Because the last line is closed by the sign too, no lines (an empty value) and one empty
    // line (a lone sign) stay distinct, and both directions can be compared exactly.
    EXPECT_EQ(EncodeTextValue(TStringList(c.lines)), c.value);
    EXPECT_EQ(DecodeTextValue(c.value).Texts(), c.lines) << c.value;
  }
  // The literal is split before B because B is a hex digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(DecodeTextValue("A\xC2\xA7" "B").Texts(), (std::vector<std::string>{"A", "B"})) << "a last part without sign";
}

TEST(Schemafile, FilesAreWindows1252UnlessTheirTextNeedsUtf8) {
  TSchemaSection section{"Testo_1", TStringList{"Text=Perché\xC2\xA7"}};
  const std::string bytes = SchemaFileBytes(10, {&section});
  EXPECT_EQ(bytes, "[*Generale*]\r\nScala=10\r\n[Testo_1]\r\nText=Perch\xE9\xA7\r\n");
  // Index 1 is the test's own section, since the general one is written first.
  EXPECT_EQ(ParseSchemaSections(bytes)[1].Lines[0], "Text=Perché\xC2\xA7");

  // Cyrillic letters have no Windows-1252 form, so the whole file changes to UTF-8 and starts with
  // the three-byte mark.
  TSchemaSection cyrillic{"Testo_2", TStringList{"Label=Привет"}};
  const std::string utf8 = SchemaFileBytes(10, {&cyrillic});
  EXPECT_EQ(utf8.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(ParseSchemaSections(utf8)[1].Lines[0], "Label=Привет");
}

TEST(Schemafile, DamagedInputReadsWithoutFault) {
  std::string huge(100 << 20, 'x');
  huge.insert(0, "[A]\r\nText=");
  const auto sections = ParseSchemaSections(huge);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].Lines[0].size(), (100u << 20) + 5);
  // The length is passed because the string would otherwise end at its first zero byte.
  EXPECT_EQ(ParseSchemaSections(std::string("\0\0\r\n[\0\xFF]\r\n\xFF\xFE\0", 12)).size(), 1u);
}

TEST(Font, TextualFormRoundTrips) {
  struct Case {
    std::string text;
    std::string name;
    int size;
    TColor color;
    bool bold, italic, underline;
  };
  // A part counts once a comma closes it, so "Verdana,12" sets the name but leaves the size at 9.
  // A closed part that is not a number gives 8 for the size and 0 for the colour, and the style
  // words match in any case.
  const Case cases[] = {
      {"Arial,12,255,Bold,Underline,", "Arial", 12, 255, true, false, true},
      {"Arial,x,y,", "Arial", 8, 0, false, false, false},
      {"Verdana,12", "Verdana", 9, 1, false, false, false},
      {"Tahoma,10,0,bold,ITALIC,", "Tahoma", 10, 0, true, true, false},
      {"", "Start", 9, 1, false, false, false},
  };
  for (const Case& c : cases) {
    TFont font;
    // The starting size and colour differ from the 8 and 0 that unreadable numbers give, so a
    // field left alone can be told from one that was reset.
    font.font.setFamily("Start");
    font.font.setPointSize(9);
    font.color = 1;
    StringToFont(c.text, font);
    EXPECT_EQ(font.font.family().toStdString(), c.name) << c.text;
    EXPECT_EQ(font.font.pointSize(), c.size) << c.text;
    EXPECT_EQ(font.color, c.color) << c.text;
    EXPECT_EQ(font.font.bold(), c.bold) << c.text;
    EXPECT_EQ(font.font.italic(), c.italic) << c.text;
    EXPECT_EQ(font.font.underline(), c.underline) << c.text;
  }
  TFont tahoma;
  tahoma.font = QFont("Tahoma", 10);
  tahoma.font.setBold(true);
  tahoma.font.setItalic(true);
  tahoma.color = 0;
  EXPECT_EQ(FontToString(tahoma), "Tahoma,10,0,Bold,Italic,");
}

}  // namespace
}  // namespace ravelo
