/*
 * Checks the cipher that turns text into letters, and the file hash that supplies part of its key.
 * A seed file goes through TSecHash, DigestText writes four of the five hash words as 32 hex
 * digits, and EncryptSetting and DecryptSetting take that text together with a first key. The
 * expected values come from outside the code under test: rows of a vector file for the cipher, the
 * sha1sum command for the hash. The remaining tests pin down refused input, the error for a
 * missing file and the busy cursor calls.
 */
#include "foundation/SimpleCrypt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// Two hex digits make one byte, so "4a00" gives 'J' and a NUL; an odd last digit is dropped, and
// std::stoi throws on a pair that does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<std::vector<std::string>> Vectors(const std::string& kind) {
  std::ifstream in(std::string(RAVELO_SOURCE_DIR) + "/tests/foundation/data/cipher_vectors.txt");
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, '|');) fields.push_back(f);
    // std::getline yields no field after a final '|', so an empty last column is added by hand:
    // "pc1|6b||" gives four fields, and r[3] exists for an empty text.
    if (line.back() == '|') fields.emplace_back();
    if (!fields.empty() && fields[0] == kind) rows.push_back(fields);
  }
  return rows;
}

// The vectors come from an independent transcription of the cipher in
// data/make_cipher_vectors.py.
TEST(SimpleCrypt, MatchesTheReferenceVectors) {
  const auto rows = Vectors("pc1");
  // A vector file that cannot be opened also gives no rows; without this check the loop would pass
  // having tested nothing.
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const std::string key = FromHex(r[1]), plain = FromHex(r[2]);
    TSimpleCrypt crypt;
    EXPECT_EQ(crypt.Encrypt(key, plain), r[3]) << r[2];
    // Decrypt's text ends at the first NUL, whereas DecryptSetting below must give back the whole
    // of it.
    EXPECT_EQ(crypt.Decrypt(key, r[3]), plain.substr(0, plain.find('\0'))) << r[2];
  }
}

TEST(SimpleCrypt, SettingCipherMatchesTheReferenceVectors) {
  test::TempDir dir;
  const auto rows = Vectors("setting");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const std::string seed = dir.Write("Support.dat", FromHex(r[1]));
    const std::string digest = DigestText(TSecHash().HashFile(seed));
    const std::string firstKey = FromHex(r[2]), plain = FromHex(r[3]);
    const std::string letters = EncryptSetting(plain, digest, firstKey);
    EXPECT_EQ(letters, r[4]);
    EXPECT_EQ(letters.size(), 4 * plain.size());
    EXPECT_EQ(letters.find_first_not_of("abcdefghijklmnop"), std::string::npos);
    EXPECT_EQ(DecryptSetting(letters, digest, firstKey), plain);
  }
}

TEST(SimpleCrypt, OddAndForeignLetters) {
  TSimpleCrypt crypt;
  const std::string letters = crypt.Encrypt("key", std::string(16, 'x')) + "a";  // 33 letters
  // Each byte takes two letters, so the 33rd has no partner and is ignored.
  EXPECT_EQ(crypt.Decrypt("key", letters), std::string(16, 'x'));
  EXPECT_EQ(crypt.Decrypt("key", ""), "");
  // One letter outside a to p refuses the whole text, even after a good pair as in "ab z".
  for (const char* bad : {"aq", "Ab", "a\xE9", "ab z"}) EXPECT_FALSE(crypt.Decrypt("key", bad).has_value()) << bad;
  EXPECT_FALSE(DecryptSetting("abcz", "0123456789ABCDEF0123456789ABCDEF", kDefaultCipherKey).has_value());
}

TEST(SimpleCrypt, AnotherSeedGivesAnotherText) {
  const std::string a = "11111111222222223333333344444444", b = "11111111222222223333333344444445";
  const std::string stored = EncryptSetting("secret12", a, kDefaultCipherKey);
  EXPECT_EQ(DecryptSetting(stored, a, kDefaultCipherKey), "secret12");
  // The second key is characters 2 to 16, so a change there counts; one after them does not.
  EXPECT_EQ(DecryptSetting(stored, b, kDefaultCipherKey), "secret12");
  EXPECT_NE(DecryptSetting(stored, "1A111111222222223333333344444444", kDefaultCipherKey), "secret12");
}

std::string Sha1Sum(const std::string& path) {
  std::string out;
  if (FILE* p = ::popen(("sha1sum '" + path + "'").c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out.substr(0, 40);
}

TEST(SecHash, AgreesWithSha1sumAtThePaddingBoundaries) {
  test::TempDir dir;
  // Padding needs 9 bytes: 55 still fit one 64-byte block, 56 need a second.
  for (const std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1000u, 200003u}) {  // the last in pieces
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    const std::string path = dir.Write("f" + std::to_string(size), bytes);
    const auto h = TSecHash().HashFile(path);
    char hex[41];
    std::snprintf(hex, sizeof hex, "%08x%08x%08x%08x%08x", h[0], h[1], h[2], h[3], h[4]);
    EXPECT_EQ(hex, Sha1Sum(path)) << size;
    EXPECT_EQ(TSecHash().HashBytes(bytes), h);
  }
}

TEST(SecHash, MissingFileIsReported) {
  try {
    TSecHash().HashFile("/nonexistent/Support.dat");
    FAIL() << "no error";
  } catch (const ESecHashException& e) {
    EXPECT_STREQ(e.what(), "File not found !");
  }
}

TEST(SecHash, ShowsTheBusyCursorOnlyOnTheGuiThreadAndAlwaysEndsIt) {
  // Static, because the lambda captures nothing.
  static std::vector<bool> shown;
  shown.clear();
  SetHashBusyCursor([](bool busy) { shown.push_back(busy); });
  test::TempDir dir;
  const std::string path = dir.Write("f", "abc");
  TSecHash().HashFile(path);
  EXPECT_THROW(TSecHash().HashFile("/nonexistent/Support.dat"), ESecHashException);
  std::thread([&] { TSecHash().HashFile(path); }).join();
  SetHashBusyCursor(nullptr);
  TSecHash().HashFile(path);
  // The failed hash gives the second pair; the other thread and the removed callback add nothing.
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
}

TEST(DigestText, TakesWordsThreeTwoOneFour) {
  const std::string text = DigestText({0x00000000u, 0x11111111u, 0x2222AAAAu, 0x3333bbbbu, 0x44444444u});
  EXPECT_EQ(text, "3333BBBB2222AAAA1111111144444444");
  EXPECT_EQ(SecondKey(text), "333BBBB2222AAAA");
}

}  // namespace
}  // namespace ravelo
