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

}  // namespace
}  // namespace ravelo
