#include "foundation/Windows1252.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(Windows1252, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = DecodeWindows1252(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(EncodeWindows1252(utf8), all);
}

TEST(Windows1252, KnownCharacters) {
  struct Case {
    std::string byte;
    std::string utf8;
  } cases[] = {
      {"\xA7", "\xC2\xA7"},          // section sign: the one-byte separator of the data files
      {"\x80", "\xE2\x82\xAC"},      // euro sign
      {"\x9F", "\xC5\xB8"},          // Y with diaeresis
      {"\xE0", "\xC3\xA0"},          // a grave
      {"A", "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeWindows1252(c.byte), c.utf8);
    EXPECT_EQ(EncodeWindows1252(c.utf8), c.byte);
  }
}

TEST(Windows1252, UnmappableAndBrokenInputBecomesQuestionMarks) {
  EXPECT_EQ(EncodeWindows1252("\xE4\xB8\xAD"), "?");      // a CJK character
  EXPECT_EQ(EncodeWindows1252("a\xC3"), "a?");            // cut sequence
  EXPECT_EQ(EncodeWindows1252("\xC0\x80"), "??");         // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));              // surrogate
  EXPECT_TRUE(IsValidUtf8("plain \xC2\xA7"));
}

TEST(TextFile, WindowsBytesWhenEveryCharacterFitsElseUtf8BehindAMark) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"caf\xC3\xA9 \xC2\xA7 \xE2\x82\xAC", "caf\xE9 \xA7 \x80"},  // as every existing file
      {"", ""},
      {"/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/", mark + "/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/"},  // Cyrillic
      {"C:/\xE5\x9B\xBE\xE7\x89\x87 \xC3\xA9", mark + "C:/\xE5\x9B\xBE\xE7\x89\x87 \xC3\xA9"},    // CJK and a Latin letter
      {"\xC3\xAF\xC2\xBB\xC2\xBFx", mark + "\xC3\xAF\xC2\xBB\xC2\xBFx"},  // would begin with the mark's bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeTextFile(c.text), c.bytes) << c.text;
    EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << c.text;
  }
  EXPECT_EQ(EncodeTextFile("a\xC3 \xD0\x98"), mark + "a? \xD0\x98");  // a cut sequence is not written
  EXPECT_EQ(DecodeTextFile(mark + "\xE9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");   // a stray byte reads as Windows-1252
  EXPECT_EQ(DecodeTextFile("\xEF\xBB"), "\xC3\xAF\xC2\xBB");              // half a mark is text
  EXPECT_EQ(DecodeTextFile("citt\xC3\xA0 \xC3\xA8"), "citt\xC3\xA0 \xC3\xA8");  // UTF-8 saved without the mark
}

TEST(TextFile, Utf16BothWaysAndBrokenUtf16IsNotText) {
  const std::string text = "A\xC3\xB2\xE2\x82\xAC\xF0\x9F\x98\x80";  // one, two, three and four bytes
  const std::string little("A\0\xF2\0\xAC\x20\x3D\xD8\x00\xDE", 10);
  EXPECT_EQ(EncodeUtf16(text, false), little);
  EXPECT_EQ(DecodeUtf16(little, false), text);
  std::string big = little;
  for (std::size_t i = 0; i < big.size(); i += 2) std::swap(big[i], big[i + 1]);
  EXPECT_EQ(EncodeUtf16(text, true), big);
  EXPECT_EQ(DecodeUtf16(big, true), text);
  for (const std::string& broken : {std::string("A", 1), std::string("\x3D\xD8", 2), std::string("\x00\xDC" "A\0", 4),
                                   std::string("\x3D\xD8" "A\0", 4)})
    EXPECT_FALSE(DecodeUtf16(broken, false)) << broken.size();
}

}  // namespace
}  // namespace ravelo
