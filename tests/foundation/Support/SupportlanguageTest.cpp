/*
 * Checks the lookup of translated messages in language files that the tests write and load
 * themselves. LoadMessages replaces one table shared by the whole process, and Translate and
 * TranslateFormat read it, giving the caller's default for a missing key. The fixture frees that
 * table after each of its tests, so messages do not leak into the next one. Splitting at the
 * section sign and finding a locale by language name need no table.
 */
#include "foundation/Support/Supportlanguage.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <atomic>
#include <thread>

#include "tests/foundation/ErrorBoxRecorder.h"
#include "tests/foundation/Support/LanguageTest.h"

namespace ravelo {
namespace {

using LanguageTest = LanguageFixture<test::ErrorBoxRecorder>;

TEST_F(LanguageTest, MessageLookupRules) {
  // The line ends are mixed on purpose: "\r\n", "\n" and a lone "\r" each have to end a line, or
  // the entry after "Vuoto" would be lost.
  LoadMessages(Lng(
      "*Messages.Uno=first\r\n"
      "*messages.UNO=second\n"
      "*Messages.Vuoto=\r"
      "*Messages.Uguale=a=b = c\r\n"
      "*Messages.Spazio =blank before\r\n"
      "Messages.Senza=not a message line\r\n"
      "*Messages.Nessun uguale\r\n"
      "*Messages.Dopo=after NUL\0*Messages.Oltre=never read\r\n"));
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {
      {"MESSAGES.uno", "first"},             // without case; the first line wins
      {"Messages.Vuoto", "<default>"},       // an empty value is missing
      {"Messages.Uguale", "a=b = c"},        // everything after the first "=", untrimmed
      {"Messages.Spazio", "<default>"},      // the blank belongs to the name
      {"Messages.Spazio ", "blank before"},
      {"Messages.Senza", "<default>"},       // form lines are not messages
      {"Messages.Nessun uguale", "<default>"},
      {"Messages.Dopo", "after NUL"},
      {"Messages.Oltre", "<default>"},       // the file ends at its NUL byte
  };
  for (const auto& c : cases) EXPECT_EQ(Translate(c.key, "<default>"), c.expected) << c.key;
  // Odd lines are passed over silently; none of them brings up an error box.
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(LanguageTest, FileWithAByteOrderMarkIsReadAsUtf8) {
  const std::string cyrillic = "/home/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBA\xD0\xB8/";
  const std::string cjk = "/home/\xE5\xB1\xB1\xE7\x94\xB0/\xE5\x9B\xBE\xE7\x89\x87/";
  LoadMessages(Lng("\xEF\xBB\xBF*Messages.Uno=" + cyrillic + "\r\n*Messages.Due=" + cjk + " \xC2\xA7 x\r\n"));
  EXPECT_EQ(Translate("Messages.Uno", ""), cyrillic);
  // The value is split into the path with its blank and " x"; trimming touches the last part only,
  // so the first keeps its blank.
  EXPECT_EQ(SplitAtSectionSign(Translate("Messages.Due", ""), true), (std::vector<std::string>{cjk + " ", "x"}));
  // Without the mark each byte is one Windows-1252 character, so E9 and A7 come back as two UTF-8
  // bytes each. This load also replaces the table of the first.
  LoadMessages(Lng("*Messages.Uno=caf\xE9 \xA7\r\n"));
  EXPECT_EQ(Translate("Messages.Uno", ""), "caf\xC3\xA9 \xC2\xA7");
}

TEST_F(LanguageTest, NoTableGivesDefaults) {
  // The fixture frees once more after the test, so freeing without a table has to work.
  FreeMessages();
  EXPECT_EQ(Translate("Messages.Saluto", "Ciao"), "Ciao");
}

// In the second case "{0} e {1}" becomes "{1} e {1}" and then "b e b". In the fourth, text just
// put in for {0} is not searched for {0} again, or the filling would never end.
TEST_F(LanguageTest, TranslateFormatFillsInAscendingOrder) {
  LoadMessages(Lng("*Messages.Due={0} e {1}\r\n"));
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"a", "b"}, "a e b"},
      {{"{1}", "b"}, "b e b"},        // argument 0 holds placeholder 1: filled in its turn
      {{}, "{0} e {1}"},              // no arguments: the placeholders stay
      {{"{0}{0}", "x"}, "{0}{0} e x"},  // an argument holding its own placeholder ends
      {{"a"}, "a e {1}"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateFormat("Messages.Due", "", c.args), c.expected);
  // The key is missing, so the default is used, and its placeholders are filled as well.
  EXPECT_EQ(TranslateFormat("Messages.Manca", "{0}!", {"x"}), "x!");
}

TEST_F(LanguageTest, SectionSignSplitsValues) {
  // The literal is broken before "b" because the compiler would otherwise read it as a further
  // digit of the hex escape. A sign at the end adds no empty part, but two in a row do.
  EXPECT_EQ(SplitAtSectionSign("a\xC2\xA7" "b", false), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitAtSectionSign("a\xC2\xA7", false), (std::vector<std::string>{"a"}));
  EXPECT_EQ(SplitAtSectionSign("a\xC2\xA7\xC2\xA7" "b", false), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitAtSectionSign("a \xC2\xA7 b ", true), (std::vector<std::string>{"a ", "b"}));
  EXPECT_TRUE(SplitAtSectionSign("", false).empty());
}

TEST(LanguageLocale, LanguagesAreKnownByTheirOwnOrEnglishNames) {
  const struct {
    const char* name;
    QLocale::Language language;
  } cases[] = {{"Italiano", QLocale::Italian}, {"italian", QLocale::Italian}, {"Deutsch", QLocale::German},
               {"English", QLocale::English},  {"../Langs/Italiano", QLocale::Italian},
               {"Klingon", QLocale::C},         {"", QLocale::C}};
  // Case and a leading folder path do not matter, and an unknown or empty name gives the C locale.
  for (const auto& c : cases) EXPECT_EQ(LanguageLocale(c.name).language(), c.language) << c.name;
}

TEST_F(LanguageTest, LookupsOnOtherThreadsSurviveReloads) {
  const std::string a = Lng("*Messages.K=A\r\n");
  const std::string b = dir_.Write("Langs/B.lng", "*Messages.K=B\r\n");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string v = Translate("Messages.K", "-");
      // "-" is right too, since the table is freed now and then; anything else means that a lookup
      // saw a table half changed.
      if (v != "A" && v != "B" && v != "-") ++bad;
    }
  });
  for (int i = 0; i < 300; ++i) {
    LoadMessages(i % 2 ? a : b);
    if (i % 50 == 0) FreeMessages();
  }
  // Set before the join, or the reader would loop for ever.
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace ravelo
