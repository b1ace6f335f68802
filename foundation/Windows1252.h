#pragma once

#include <string>
#include <string_view>

// Windows-1252 <-> UTF-8. The program's own text files (INI files, language files, schema and
// effect files) are stored as single-byte Windows-1252, where 0xA7 is a one-byte separator.
namespace ravelo {

// Every byte maps to one code point; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so any byte
// sequence survives Decode followed by Encode unchanged.
std::string DecodeWindows1252(std::string_view bytes);

// Characters outside Windows-1252 become "?"; invalid UTF-8 bytes also become "?".
std::string EncodeWindows1252(std::string_view utf8);

// True when text is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace ravelo
