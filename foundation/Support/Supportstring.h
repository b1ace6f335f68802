#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/StringList.h"

// Text helpers shared by every subsystem. Texts are byte strings, positions are 1-based, and
// a search for an empty text finds nothing.
namespace ravelo {

// The part of text before the first separator; when there is none, text itself when
// wholeWhenMissing, else empty.
std::string TextBeforeEx(std::string_view text, std::string_view separator, bool wholeWhenMissing);
std::string TextBefore(std::string_view text, std::string_view separator);
// The part of text after the first separator; empty when there is none.
std::string TextAfter(std::string_view text, std::string_view separator);

// Accepts "." or "," as the decimal separator and surrounding blanks; def on any error.
double StrToFloatDef(std::string_view text, double def);
bool TryStrToFloat(std::string_view text, double& value);
// Decimal with an optional sign, or hexadecimal after "$" or "0x"; leading blanks allowed.
bool TryStrToInt(std::string_view text, int& value);
int StrToIntDef(std::string_view text, int def);

// Replaces every occurrence of find, going on after each inserted replacement, so a
// replacement that contains find is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// The position of the first occurrence of the earliest character of set that occurs at all
// (order of set decides, not order in text); 0 when none occurs.
int FindAnyChar(std::string_view text, std::string_view set);
// The characters a file name may not hold, in the order they are reported.
inline constexpr std::string_view kInvalidFileNameChars = "\\/:*?\"<>";
int FindInvalidFileNameChar(std::string_view text);
std::string RemoveChars(std::string_view text, std::string_view set);
std::string RemoveInvalidFileNameChars(std::string_view text);
// Blanks become "_", then \ / : * ? " < > are removed; "|" is kept.
std::string MakeValidFileName(std::string_view text);

// Every entry followed by the separator, the last one included.
std::string JoinList(const TStringList& list, char separator);
// The parts between separators; a trailing separator adds no empty last part.
TStringList SplitText(std::string_view text, char separator);
// As SplitText; with trimLast the part after the last separator is trimmed.
TStringList SplitTextEx(std::string_view text, char separator, bool trimLast);
std::string SplitToLines(std::string_view text, char separator);
// The parts that are each followed by separator; what follows the last one is dropped.
TStringList SplitTextByString(std::string_view text, std::string_view separator, bool upperCase);

// Puts padText in front of text until it is at least width characters long.
std::string PadLeft(std::string_view text, std::size_t width, std::string_view padText);

// The items of a comma text: commas and blanks separate items, double quotes group an item
// (a doubled quote inside is one quote), two commas in a row or a comma at the end give an
// empty item.
std::vector<std::string> SplitCommaText(std::string_view text);

// Removes leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// The characters of UTF-8 text, counted as a byte that is not a continuation byte starting one.
std::size_t CharacterCount(std::string_view text);
// The first count characters of UTF-8 text: what a string field of that size keeps.
std::string_view FirstCharacters(std::string_view text, int count);

}  // namespace ravelo
