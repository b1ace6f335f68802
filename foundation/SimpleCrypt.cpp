/*
 * Enciphers a setting in two passes of a byte-wise stream cipher and undoes them in reverse order.
 * Each run starts by resetting the state from its key; then every byte gets a mask from the key
 * schedule, is XORed with it, and its plain value is mixed back into the key. Both directions must
 * therefore handle the bytes in the same order from the first one.
 */
#include "foundation/SimpleCrypt.h"

#include <cstdio>
#include <utility>

namespace ravelo {

void TSimpleCrypt::Start(std::string_view key) {
  for (std::size_t k = 0; k < sizeof key_; ++k) key_[k] = k < key.size() ? static_cast<std::uint8_t>(key[k]) : 0;
  carry_ = hold_ = result_ = 0;
  i_ = 0;
}

// In effect w becomes w * 0x4E35 + 1, and the carry becomes (carry + i) * 0x4E35 + w * 0x015A +
// the previous hold.
void TSimpleCrypt::Step() {
  std::uint16_t d = static_cast<std::uint16_t>(carry_ + i_);
  std::uint16_t a = w_[i_];
  std::uint16_t c = 0x015A;
  const std::uint16_t b = 0x4E35;
  std::swap(a, hold_);
  std::swap(a, d);
  if (a != 0) a = static_cast<std::uint16_t>(a * b);
  std::swap(a, c);
  if (a != 0) {
    a = static_cast<std::uint16_t>(a * hold_);
    c = static_cast<std::uint16_t>(a + c);
  }
  std::swap(a, hold_);
  a = static_cast<std::uint16_t>(a * b);
  d = static_cast<std::uint16_t>(c + d);
  a = static_cast<std::uint16_t>(a + 1);
  carry_ = d;
  w_[i_] = a;
  result_ = a ^ d;
  ++i_;
}

// Runs the eight steps of one byte and returns the byte that masks it.
std::uint8_t TSimpleCrypt::KeySchedule() {
  w_[0] = static_cast<std::uint16_t>(key_[0] * 256u + key_[1]);
  Step();
  std::uint16_t mix = result_;
  for (unsigned j = 1; j < 8; ++j) {
    // Uses the word Step has just rewritten, so the eight steps cannot be reordered.
    w_[j] = static_cast<std::uint16_t>(w_[j - 1] ^ (key_[2 * j] * 256u + key_[2 * j + 1]));
    Step();
    mix ^= result_;
  }
  // Only the index restarts; carry_ and hold_ run on into the next byte.
  i_ = 0;
  return static_cast<std::uint8_t>((mix >> 8) ^ (mix & 0xFF));
}

std::string TSimpleCrypt::Encrypt(std::string_view key, std::string_view input) {
  Start(key);
  std::string out;
  out.reserve(input.size() * 2);
  for (const char ch : input) {
    std::uint8_t c = static_cast<std::uint8_t>(ch);
    const std::uint8_t f = KeySchedule();
    // Must follow KeySchedule and use the plain byte, the one Decrypt has only after unmasking.
    for (auto& k : key_) k ^= c;
    c ^= f;
    // High half first: 0x4B gives "el".
    out += static_cast<char>('a' + (c >> 4));
    out += static_cast<char>('a' + (c & 0x0F));
  }
  return out;
}

std::optional<std::string> TSimpleCrypt::Decrypt(std::string_view key, std::string_view letters) {
  Start(key);
  std::string out;
  out.reserve(letters.size() / 2);
  for (std::size_t p = 0; p + 1 < letters.size(); p += 2) {
    // A character below 'a' wraps to a huge unsigned value, so the one check against 15 catches
    // both sides.
    const unsigned h = static_cast<unsigned char>(letters[p]) - 'a';
    const unsigned l = static_cast<unsigned char>(letters[p + 1]) - 'a';
    if (h > 15 || l > 15) return std::nullopt;
    std::uint8_t c = static_cast<std::uint8_t>(h * 16 + l);
    c ^= KeySchedule();
    for (auto& k : key_) k ^= c;
    out += static_cast<char>(c);
  }
  if (const auto zero = out.find('\0'); zero != std::string::npos) out.resize(zero);
  return out;
}

std::string DigestText(const TSecHash::Digest& digest) {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%08X%08X%08X%08X", digest[3], digest[2], digest[1], digest[4]);
  return buf;
}

std::string SecondKey(std::string_view digestText) {
  return digestText.size() > 1 ? std::string(digestText.substr(1, 15)) : std::string();
}

std::string EncryptSetting(std::string_view value, std::string_view digestText, std::string_view firstKey) {
  TSimpleCrypt crypt;
  const std::string letters = crypt.Encrypt(firstKey, value);
  // Enciphers the letters of the first pass, so each value byte ends as four letters.
  return crypt.Encrypt(SecondKey(digestText), letters);
}

std::optional<std::string> DecryptSetting(std::string_view value, std::string_view digestText,
                                          std::string_view firstKey) {
  TSimpleCrypt crypt;
  const auto letters = crypt.Decrypt(SecondKey(digestText), value);
  if (!letters) return std::nullopt;
  return crypt.Decrypt(firstKey, *letters);
}

}  // namespace ravelo
