#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows-1252 <-> UTF-8. The program's own text files (INI files, language files, schema and
// effect files) are stored as single-byte Windows-1252, where 0xA7 is a one-byte separator.
namespace ravelo {

// Every byte maps to one code point; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so any byte
// sequence survives Decode followed by Encode unchanged.
std::string DecodeWindows1252(std::string_view bytes);

// Characters outside Windows-1252 become "?"; invalid UTF-8 bytes also become "?".
std::string EncodeWindows1252(std::string_view utf8);

// The bytes of a file in one of these formats: Windows-1252 when every character fits, so that
// such files stay as they always were; otherwise UTF-8 behind a byte-order mark, so that a
// Cyrillic or CJK folder name is not lost (and when the Windows-1252 bytes would begin with
// the mark). Invalid UTF-8 bytes become "?" in either form.
std::string EncodeTextFile(std::string_view utf8);

// The text of such a file: UTF-8 after a byte-order mark, and a file without one that is valid
// UTF-8 (saved so by an editor) too; Windows-1252 otherwise. In a file with the mark, a byte
// that is not part of valid UTF-8 is read as Windows-1252.
std::string DecodeTextFile(std::string_view bytes);

// The UTF-8 text of UTF-16 bytes without their byte-order mark, little- or big-endian; nothing
// when they are not whole UTF-16 (an odd number of bytes, a lone surrogate).
std::optional<std::string> DecodeUtf16(std::string_view bytes, bool bigEndian);
// The UTF-16 bytes, without a mark, of a UTF-8 text; invalid UTF-8 bytes become "?".
std::string EncodeUtf16(std::string_view utf8, bool bigEndian);

// The Windows-1252 byte of a code point; -1 when Windows-1252 has no such character.
int Windows1252Byte(char32_t codePoint);

// One character of a text and the number of its bytes.
struct TTextChar {
  char32_t CodePoint;
  std::size_t Length;
};

// The characters of a UTF-8 text; a byte that starts no UTF-8 sequence is read as the
// Windows-1252 character it stands for, so older single-byte texts keep their letters.
std::vector<TTextChar> SplitTextChars(std::string_view text);

// True when text is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace ravelo
