#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/SecHash.h"

// The two-pass cipher of stored passwords: PC1 (Pukall cipher 1, 128-bit key) writing every
// cipher byte as two letters "a" to "p". The first pass uses the configured key, the second
// a key taken from the digest of the user data folder's random file, so a settings file
// copied to another user data folder cannot be deciphered there.
namespace ravelo {

// The first key's value unless the application configuration sets another.
inline constexpr std::string_view kDefaultCipherKey = "Tq7mVa2#Kc9p&xRw";

// One PC1 run. State words are 16-bit and all arithmetic is modulo 65536.
class TSimpleCrypt {
 public:
  // 2 x input.size() letters. Only the first 16 bytes of key count; a shorter key is padded
  // with zeros.
  std::string Encrypt(std::string_view key, std::string_view input);
  // The plain bytes up to the first zero byte; a last single letter is ignored. Empty when a
  // letter outside "a" to "p" occurs: such a text was never made by Encrypt.
  std::optional<std::string> Decrypt(std::string_view key, std::string_view letters);

 private:
  void Start(std::string_view key);
  void Step();
  std::uint8_t KeySchedule();

  std::uint8_t key_[16]{};
  std::uint16_t w_[8]{};
  std::uint16_t carry_ = 0, hold_ = 0, result_ = 0;
  unsigned i_ = 0;
};

// H3, H2, H1 and H4 as eight upper-case hexadecimal digits each: 32 characters.
std::string DigestText(const TSecHash::Digest& digest);
// The second key: characters 2 to 16 of the digest text.
std::string SecondKey(std::string_view digestText);

std::string EncryptSetting(std::string_view value, std::string_view digestText, std::string_view firstKey);
// Empty when value is not a well-formed enciphered text.
std::optional<std::string> DecryptSetting(std::string_view value, std::string_view digestText,
                                          std::string_view firstKey);

}  // namespace ravelo
