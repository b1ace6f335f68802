/*
 * Converts text between UTF-8, Windows-1252 and UTF-16, with UTF-8 as the form held in memory. A
 * Unicode code point is the meeting point: input is read into code points, by WalkUtf8 where it is
 * UTF-8, and each is written out in the target encoding. EncodeTextFile and DecodeTextFile add the
 * choice of encoding for a whole file, using the UTF-8 mark and the validity of the bytes.
 * Malformed UTF-8 does not stop the encoders, which write a question mark for each bad byte,
 * whereas DecodeUtf16 refuses malformed input as a whole.
 */
#include "foundation/Windows1252.h"

#include <algorithm>

#include <array>
#include <cstdint>

namespace ravelo {
namespace {

// Code points of the bytes 0x80-0x9F; the gaps keep their own value (C1 controls).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80-0x9F a Windows-1252 byte equals its code point, so the table covers just those 32:
// 0x80 becomes U+20AC, 0xE9 stays U+00E9.
char32_t ByteToCodePoint(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHighControls[b - 0x80];
  return b;
}

int CodePointToByte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // The search runs the table backwards: U+20AC is entry 0 and gives 0x80. U+0081 maps to byte
  // 0x81 because the gaps hold themselves, while U+0080 is not in the table and gives -1.
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == cp) return static_cast<int>(0x80 + i);
  return -1;
}

// Expects a code point up to 0x10FFFF and does not check for surrogates; its callers rule those
// out. Each byte after the lead carries six bits: U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads one UTF-8 sequence at text[pos]; returns its length, or 0 when it is malformed.
std::size_t NextUtf8(std::string_view text, std::size_t pos, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  std::size_t len;
  // The smallest code point that needs this length; below it the sequence is an overlong spelling.
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which reads len bytes from pos without testing the end again.
  if (pos + len > text.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms such as 0xC0 0x80 for U+0000, values above Unicode's end, and
  // surrogates, which belong to UTF-16. On a 0 result cp may hold a partial value and is not to be
  // used.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Calls onChar(code point, its bytes) for every well-formed UTF-8 sequence of text and
// onBad(byte) for every byte that starts none.
template <class OnChar, class OnBad>
void WalkUtf8(std::string_view text, OnChar onChar, OnBad onBad) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const std::size_t len = NextUtf8(text, pos, cp);
    if (len == 0) {
      onBad(static_cast<unsigned char>(text[pos]));
      // Moves on by one byte, not by the length the lead byte announced, so a good character right
      // after a broken sequence is still found.
      ++pos;
    } else {
      onChar(cp, text.substr(pos, len));
      pos += len;
    }
  }
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Plain ASCII reads and writes the same in Windows-1252 and UTF-8, and never starts with the
// mark: most files are, and are copied as they are.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string DecodeWindows1252(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 up grow to two or three, so an eighth is added as a guess; the string still
  // grows if that is too little.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string EncodeWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  WalkUtf8(
      utf8,
      [&](char32_t cp, std::string_view) {
        const int b = CodePointToByte(cp);
        // A character without a Windows-1252 byte becomes one question mark, whatever its length
        // in UTF-8.
        out += b < 0 ? '?' : static_cast<char>(b);
      },
      [&](unsigned char) { out += '?'; });
  return out;
}

std::string EncodeTextFile(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // The marked UTF-8 form is built while the same walk finds out whether every character has a
  // Windows-1252 byte. Malformed bytes leave fits alone, since both forms write them as a question
  // mark.
  bool fits = true;
  std::string clean;
  clean.reserve(utf8.size() + kUtf8Mark.size());
  clean += kUtf8Mark;
  WalkUtf8(
      utf8,
      [&](char32_t cp, std::string_view bytes) {
        fits = fits && CodePointToByte(cp) >= 0;
        clean += bytes;
      },
      [&](unsigned char) { clean += '?'; });
  if (fits) {
    // A text that begins with the characters of the mark would read back as UTF-8.
    std::string bytes = EncodeWindows1252(utf8);
    if (!bytes.starts_with(kUtf8Mark)) return bytes;
  }
  // Reached when a character has no Windows-1252 byte, or when the encoded bytes would begin like
  // the mark.
  return clean;
}

std::string DecodeTextFile(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  // Without the mark the bytes decide: valid UTF-8 is kept as it is, anything else is read as
  // Windows-1252, so a lone 0xE9 becomes é.
  if (!bytes.starts_with(kUtf8Mark)) return IsValidUtf8(bytes) ? std::string(bytes) : DecodeWindows1252(bytes);
  std::string out;
  out.reserve(bytes.size());
  // The mark is left out of the result. After it, a byte that fits no UTF-8 sequence is read as
  // Windows-1252 instead of being lost.
  WalkUtf8(
      bytes.substr(kUtf8Mark.size()), [&](char32_t, std::string_view sequence) { out += sequence; },
      [&](unsigned char b) { AppendUtf8(out, ByteToCodePoint(b)); });
  return out;
}

namespace {

// Needs two bytes from at on, which DecodeUtf16 ensures by refusing odd sizes. Going through
// unsigned char keeps a byte from 0x80 up from spreading its sign into the other half.
char16_t Utf16Unit(std::string_view bytes, std::size_t at, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
}

void AppendUtf16(std::string& out, char16_t unit, bool bigEndian) {
  const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

}  // namespace

// The caller names the byte order; a byte order mark at the start is not looked for and decodes as
// the character U+FEFF. Empty input gives an empty string, not nullopt.
std::optional<std::string> DecodeUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    const char16_t unit = Utf16Unit(bytes, at, bigEndian);
    // A low surrogate is valid just after a high one, and pairs are taken whole below, so one met
    // here stands alone.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit < 0xD800 || unit > 0xDBFF) {
      AppendUtf8(out, unit);
      continue;
    }
    at += 2;
    // The size is even, so this catches a high surrogate that is the last unit.
    if (at >= bytes.size()) return std::nullopt;
    const char16_t low = Utf16Unit(bytes, at, bigEndian);
    if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
    // Each half carries ten bits above 0x10000: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
  }
  return out;
}

std::string EncodeUtf16(std::string_view utf8, bool bigEndian) {
  std::string out;
  // An upper bound: no UTF-8 byte leads to more than two bytes of UTF-16, a malformed one
  // included.
  out.reserve(utf8.size() * 2);
  WalkUtf8(
      utf8,
      [&](char32_t cp, std::string_view) {
        if (cp < 0x10000) {
          AppendUtf16(out, static_cast<char16_t>(cp), bigEndian);
          return;
        }
        // Leaves 20 bits to share between the two surrogates: 0x1F600 becomes 0xF600, which splits
        // into 0x3D and 0x200, giving 0xD83D and 0xDE00.
        cp -= 0x10000;
        AppendUtf16(out, static_cast<char16_t>(0xD800 + (cp >> 10)), bigEndian);
        AppendUtf16(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), bigEndian);
      },
      [&](unsigned char) { AppendUtf16(out, u'?', bigEndian); });
  return out;
}

int Windows1252Byte(char32_t codePoint) { return CodePointToByte(codePoint); }

// The byte lengths add up to text.size(), so a caller can turn character indexes into byte
// offsets. A malformed byte counts as one character of length 1, read as Windows-1252.
std::vector<TTextChar> SplitTextChars(std::string_view text) {
  std::vector<TTextChar> chars;
  chars.reserve(text.size());
  WalkUtf8(
      text, [&](char32_t cp, std::string_view bytes) { chars.push_back({cp, bytes.size()}); },
      [&](unsigned char b) { chars.push_back({ByteToCodePoint(b), 1}); });
  return chars;
}

bool IsValidUtf8(std::string_view text) {
  // Walks by itself rather than through WalkUtf8 so that it can stop at the first malformed
  // sequence. An empty text is valid.
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    const std::size_t len = NextUtf8(text, pos, cp);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

}  // namespace ravelo
