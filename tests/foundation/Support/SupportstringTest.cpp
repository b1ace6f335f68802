/*
 * Checks the text helpers for cutting, splitting, joining, replacing, searching, cleaning, padding
 * and number conversion, mostly through tables of cases. The splitters differ in how they treat
 * text at the end: SplitText keeps an unended last part, SplitTextByString drops it, and
 * SplitCommaText even adds an empty item after a closing comma. They cannot be exchanged for one
 * another without changing results.
 */
#include "foundation/Support/Supportstring.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

std::vector<std::string> Parts(const TStringList& list) { return list.Texts(); }
using V = std::vector<std::string>;

// The flag matters only when the separator is missing: TextBeforeEx then gives the whole text or
// nothing, while TextAfter gives nothing. An empty separator counts as missing.
TEST(TextBeforeAfter, CutAtFirstSeparator) {
  struct Case {
    const char* text;
    const char* sep;
    bool whole;
    const char* before;
    const char* after;
  } cases[] = {
      {"key=value=x", "=", false, "key", "value=x"},
      {"no separator", "=", false, "", ""},
      {"no separator", "=", true, "no separator", ""},
      {"=starts", "=", false, "", "starts"},
      {"a - b - c", " - ", false, "a", "b - c"},
      {"text", "", true, "text", ""},
      {"", "=", true, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBeforeEx(c.text, c.sep, c.whole), c.before) << c.text;
    EXPECT_EQ(TextAfter(c.text, c.sep), c.after) << c.text;
  }
  EXPECT_EQ(TextBefore("Form_1", "_"), "Form");
}

// A separator ends a part instead of opening a new one, so "a,b," has two parts and "," has a
// single empty one, while empty text has none.
TEST(SplitText, EdgeCasesOfSeparators) {
  struct Case {
    const char* text;
    V parts;
  } cases[] = {
      {"", {}},
      {",", {""}},
      {"a", {"a"}},
      {"a,b,", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,b, c ", {"a", "b", " c "}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parts(SplitText(c.text, ',')), c.parts) << c.text;
}

TEST(SplitTextEx, TrimsOnlyTheLastPart) {
  // Only the last part loses its blanks, tab and line end; " a " and " b " keep theirs.
  EXPECT_EQ(Parts(SplitTextEx(" a , b ,\t c \r\n", ',', true)), (V{" a ", " b ", "c"}));
  EXPECT_EQ(Parts(SplitTextEx(" a , b ", ',', false)), (V{" a ", " b "}));
}

TEST(SplitText, JoinListRoundTrips) {
  const TStringList list{"one", "", "three"};
  const std::string joined = JoinList(list, '|');
  // JoinList puts the separator after each item, the last included. SplitText drops nothing and
  // adds nothing for it, so the list comes back unchanged.
  EXPECT_EQ(joined, "one||three|");
  EXPECT_EQ(Parts(SplitText(joined, '|')), list.Texts());
  EXPECT_EQ(JoinList(TStringList{}, '|'), "");
  // Here line ends go between the parts only, with none after "c".
  EXPECT_EQ(SplitToLines("a;b;c", ';'), "a\r\nb\r\nc");
}

TEST(SplitTextByString, DropsTextAfterLastSeparator) {
  // "bold" has no separator after it and is lost, so a text must end with the separator to keep
  // its last part. The flag turns the parts into capitals.
  EXPECT_EQ(Parts(SplitTextByString("Arial#10#bold", "#", false)), (V{"Arial", "10"}));
  EXPECT_EQ(Parts(SplitTextByString("Arial#10#", "#", true)), (V{"ARIAL", "10"}));
  EXPECT_EQ(Parts(SplitTextByString("no separator", "#", false)), V{});
  EXPECT_EQ(Parts(SplitTextByString("a::b::", "::", false)), (V{"a", "b"}));
}

// Blanks and tabs separate items as commas do, but a run of them counts once, whereas two commas
// enclose an empty item. Quotes keep blanks inside an item, a doubled quote stands for one, and a
// missing closing quote is accepted.
TEST(SplitCommaText, CommasBlanksAndQuotes) {
  struct Case {
    const char* text;
    V items;
  } cases[] = {
      {"", {}},
      {"FieldType=INT,DefaultValue=200,FieldWidth=60", {"FieldType=INT", "DefaultValue=200", "FieldWidth=60"}},
      {"a b  c", {"a", "b", "c"}},
      {" a , b ,c ", {"a", "b", "c"}},
      {"a\tb", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {" , a", {"", "a"}},
      {"a,", {"a", ""}},
      {"\"DefaultValue=Ctrl + F8\",x", {"DefaultValue=Ctrl + F8", "x"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}

// The search goes on behind the inserted text, so "aaa" with "a" made "aa" gives six letters and
// ends. An empty search text changes nothing.
TEST(ReplaceAll, ReplacesEveryOccurrenceAndEnds) {
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    const char* result;
  } cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"{0} and {0}", "{0}", "x", "x and x"},
      {"{0}", "{0}", "<{0}>", "<{0}>"},  // the replacement holds what is searched
      {"aaa", "a", "aa", "aaaaaa"},
      {"abc", "", "x", "abc"},
      {"abc", "z", "x", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.find, c.repl), c.result) << c.text;
}

TEST(FindAnyChar, OrderOfTheSetDecides) {
  // Positions count from 1, and 0 means not found. "a" is first in the set, so its place, 4, wins
  // over the earlier "b" at 2.
  EXPECT_EQ(FindAnyChar("xbxa", "ab"), 4);
  EXPECT_EQ(FindAnyChar("xbxa", "b"), 2);
  EXPECT_EQ(FindAnyChar("xyz", "ab"), 0);
  EXPECT_EQ(FindInvalidFileNameChar("a?b:c"), 4);  // ":" comes before "?" in the set
  EXPECT_EQ(FindInvalidFileNameChar("valid name.txt"), 0);
}

TEST(FileNameCleaning, BlanksAndBars) {
  // Blanks become underscores here and vanish in the next call; both drop ":" and "?" and keep the
  // bar.
  EXPECT_EQ(MakeValidFileName("my file: a|b?.png"), "my_file_a|b.png");
  EXPECT_EQ(RemoveInvalidFileNameChars("my file: a|b?.png"), "myfilea|b.png");
  EXPECT_EQ(RemoveChars("a.b.c", "."), "abc");
}

TEST(PadLeft, PadsToWidthOnly) {
  EXPECT_EQ(PadLeft("123", 3, "0"), "123");
  EXPECT_EQ(PadLeft("7", 3, "0"), "007");
  // Text longer than the width is not cut.
  EXPECT_EQ(PadLeft("12345", 3, "0"), "12345");
  EXPECT_EQ(PadLeft("", 2, " "), "  ");
}

// Blanks are accepted before an integer but not after it. Hexadecimal may use all 32 bits, so
// "$FFFFFFFF" wraps to -1, while the decimal 2147483648 is out of range and refused.
TEST(NumberConversion, IntegersAndFloats) {
  struct IntCase {
    const char* text;
    bool ok;
    int value;
  } ints[] = {{"42", true, 42},      {"-17", true, -17},      {"  5", true, 5},       {"5 ", false, 0},
              {"", false, 0},        {"abc", false, 0},       {"$1F", true, 31},      {"0x10", true, 16},
              {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN},
              {"$FFFFFFFF", true, -1}, {"969696", true, 969696}};
  for (const auto& c : ints) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    // The value is compared only after a success, so what a failed conversion leaves in it stays
    // open.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", 0), 1.5);
  // Floats take a comma as well as a point, and blanks on both sides, unlike integers.
  EXPECT_DOUBLE_EQ(StrToFloatDef(" 1,5 ", 0), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef("-2e3", 0), -2000);
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.5x", 9), 9);
  EXPECT_DOUBLE_EQ(StrToFloatDef("", 9), 9);
  EXPECT_DOUBLE_EQ(StrToFloatDef("inf", 9), 9);
}

}  // namespace
}  // namespace ravelo
