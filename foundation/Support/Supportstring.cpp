/*
 * Searches, converts, splits and joins byte strings without keeping any state between calls. The
 * number parsers come in pairs: the Try form reports failure and leaves its output untouched, and
 * the Def form wraps it to supply a fallback. The simple splitters feed one another, from
 * SplitToLines through SplitText to SplitTextEx, while SplitCommaText has its own scanner for
 * quotes. Lengths and positions count bytes, except in the two functions that count UTF-8
 * characters.
 */
#include "foundation/Support/Supportstring.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ravelo {
namespace {

// The cast keeps UTF-8 bytes from 0x80 up out of the range; as a signed char they would be
// negative and count as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Unlike IsBlankOrControl, a NUL is not a blank here, so in a comma text it becomes part of an
// item.
bool IsCommaTextBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string TextBeforeEx(std::string_view text, std::string_view separator, bool wholeWhenMissing) {
  // string_view::find reports an empty separator at position 0, so that case is turned into "not
  // found" first.
  const auto pos = separator.empty() ? std::string_view::npos : text.find(separator);
  if (pos == std::string_view::npos) return wholeWhenMissing ? std::string(text) : std::string();
  return std::string(text.substr(0, pos));
}

std::string TextBefore(std::string_view text, std::string_view separator) {
  return TextBeforeEx(text, separator, false);
}

std::string TextAfter(std::string_view text, std::string_view separator) {
  const auto pos = separator.empty() ? std::string_view::npos : text.find(separator);
  if (pos == std::string_view::npos) return {};
  return std::string(text.substr(pos + separator.size()));
}

bool TryStrToFloat(std::string_view text, double& value) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  // Both separators become a dot, so "1,5" reads as 1.5, while "1,234.5" turns into "1.234.5" and
  // fails because parsing stops at the second dot.
  for (char& c : s)
    if (c == ',') c = '.';
  const char* first = s.data();
  // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
  if (*first == '+') ++first;
  double v = 0;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
  // The whole text must be used up, and the finite test is needed because from_chars also accepts
  // "inf" and "nan".
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloatDef(std::string_view text, double def) {
  double v = 0;
  return TryStrToFloat(text, v) ? v : def;
}

bool TryStrToInt(std::string_view text, int& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // The sign is taken before the base prefix, so "-$10" is -16. The digits are then parsed as an
  // unsigned magnitude, which makes a second sign an error.
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Catches a text that was empty, or that held just a sign or a prefix, such as "-" or "$".
  if (text.empty()) return false;
  unsigned long long magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Hexadecimal texts may spell the bit pattern of a negative number ($FFFFFFFF is -1).
  if (base == 16 && !negative && magnitude <= 0xFFFFFFFFull) {
    value = static_cast<int>(static_cast<unsigned int>(magnitude));
    return true;
  }
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
  // Negating in long long avoids the overflow that negating INT_MIN as an int would cause.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  if (magnitude > static_cast<unsigned long long>(limit)) return false;
  value = static_cast<int>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
  return true;
}

int StrToIntDef(std::string_view text, int def) {
  int v = 0;
  return TryStrToInt(text, v) ? v : def;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  // An empty find would match at every position without moving pos on, and the loop would never
  // end.
  if (find.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const auto hit = text.find(find, pos);
    if (hit == std::string_view::npos) break;
    out.append(text, pos, hit - pos);
    out.append(replacement);
    // Matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
    pos = hit + find.size();
  }
  out.append(text.substr(pos));
  return out;
}

int FindAnyChar(std::string_view text, std::string_view set) {
  // The outer loop runs over set, so in "a:b/c" the invalid file name search returns 4 for the
  // slash, not 2 for the colon, because the slash stands earlier in the set.
  for (char c : set) {
    const auto pos = text.find(c);
    if (pos != std::string_view::npos) return static_cast<int>(pos) + 1;
  }
  return 0;
}

int FindInvalidFileNameChar(std::string_view text) { return FindAnyChar(text, kInvalidFileNameChars); }

std::string RemoveChars(std::string_view text, std::string_view set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (set.find(c) == std::string_view::npos) out += c;
  return out;
}

std::string RemoveInvalidFileNameChars(std::string_view text) {
  // The same characters as kInvalidFileNameChars plus the blank, so blanks vanish here where
  // MakeValidFileName turns them into underscores.
  return RemoveChars(text, "\\/:*?\"<> ");
}

std::string MakeValidFileName(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == ' ') c = '_';
  return RemoveChars(s, kInvalidFileNameChars);
}

// SplitText undoes this as long as no entry contains the separator: "a" and an empty entry join to
// "a;;", which splits into the same two.
std::string JoinList(const TStringList& list, char separator) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    out += list[i];
    out += separator;
  }
  return out;
}

TStringList SplitText(std::string_view text, char separator) { return SplitTextEx(text, separator, false); }

TStringList SplitTextEx(std::string_view text, char separator, bool trimLast) {
  TStringList out;
  std::size_t pos = 0;
  // Ending when pos reaches the size is what drops the empty part after a trailing separator: "a;"
  // gives one entry, "a;;" two. An empty text gives none.
  while (pos < text.size()) {
    const auto sep = text.find(separator, pos);
    if (sep == std::string_view::npos) {
      out.Add(std::string(text.substr(pos)));
      break;
    }
    out.Add(std::string(text.substr(pos, sep - pos)));
    pos = sep + 1;
  }
  if (trimLast && !out.Empty()) out[out.Count() - 1] = Trim(out[out.Count() - 1]);
  return out;
}

std::string SplitToLines(std::string_view text, char separator) {
  const TStringList parts = SplitText(text, separator);
  std::string out;
  for (int i = 0; i < parts.Count(); ++i) {
    // The line break goes between parts, so the result does not end in one, and an empty part
    // shows as an empty line.
    if (i > 0) out += "\r\n";
    out += parts[i];
  }
  return out;
}

TStringList SplitTextByString(std::string_view text, std::string_view separator, bool upperCase) {
  TStringList out;
  if (separator.empty()) return out;
  std::size_t pos = 0;
  for (;;) {
    const auto sep = text.find(separator, pos);
    // The rest after the last separator is left out: "a--b--c" split at "--" gives "a" and "b",
    // and a text without the separator gives an empty list.
    if (sep == std::string_view::npos) break;
    const auto part = text.substr(pos, sep - pos);
    out.Add(upperCase ? UpperCase(part) : std::string(part));
    pos = sep + separator.size();
  }
  return out;
}

std::string PadLeft(std::string_view text, std::size_t width, std::string_view padText) {
  std::string out(text);
  // Inserting an empty padText would never reach the width. A longer one is inserted whole and may
  // overshoot: "7" padded to 4 with "ab" becomes "abab7".
  if (padText.empty()) return out;
  while (out.size() < width) out.insert(0, padText);
  return out;
}

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlankOrControl(text[b])) ++b;
  while (e > b && IsBlankOrControl(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), StartsCharacter));
}

// The result is a view into text, so it lives no longer than the bytes it was given. A negative
// count acts as 0.
std::string_view FirstCharacters(std::string_view text, int count) {
  if (count < 0) count = 0;
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (StartsCharacter(text[i])) {
      // The cut comes at the first byte of the character after the last one wanted, so no sequence
      // is split: two characters of "aéb" are three bytes.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && IsCommaTextBlank(text[i])) ++i;
  };
  skipBlanks();
  // Here i stands on a byte that is not a blank. Each turn adds one item and uses up at least one
  // byte, be it a quote, a comma or item text, so the loop ends.
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      // Blanks and commas are plain text inside quotes. A quote that is never closed takes in
      // everything up to the end.
      while (i < text.size()) {
        if (text[i] == '"') {
          // A doubled quote adds one quote and the item goes on, so "a""b" in quotes yields a"b; a
          // single one closes the item.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < text.size() && !IsCommaTextBlank(text[i]) && text[i] != ',') item += text[i++];
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      // Tested before blanks are skipped: "a," gives "a" and an empty item, while "a, " gives just
      // "a".
      if (i == text.size()) items.emplace_back();
      skipBlanks();
    }
  }
  return items;
}

}  // namespace ravelo
