/*
 * Turns hot key texts into an X keysym with modifier bits and back, by table lookups and
 * arithmetic on keysym ranges, with no display involved. Reading trims the text, takes modifier
 * prefixes off its front one at a time, then looks up what remains as a key name. Writing finds a
 * name for the keysym and puts the modifier names before it. Both directions use the same key
 * table, so the order of its rows matters: every row can be read, but only the first one of a
 * keysym is written.
 */
#include "platform/ShortcutText.h"

#include <X11/keysym.h>
#include <strings.h>

#include <array>

namespace ravelo::platform {
namespace {

constexpr std::string_view kNone = "(None)";

struct NamedKey {
  std::string_view name;
  std::uint32_t keysym;
};

// The names the settings use, as the Windows shortcut texts spell them. The first name of a
// keysym is the one written back.
constexpr std::array kNamedKeys{
    NamedKey{"BkSp", XK_BackSpace},    NamedKey{"Tab", XK_Tab},
    NamedKey{"Enter", XK_Return},      NamedKey{"Esc", XK_Escape},
    NamedKey{"Space", XK_space},       NamedKey{"PgUp", XK_Prior},
    NamedKey{"PgDn", XK_Next},         NamedKey{"End", XK_End},
    NamedKey{"Home", XK_Home},         NamedKey{"Left", XK_Left},
    NamedKey{"Up", XK_Up},             NamedKey{"Right", XK_Right},
    NamedKey{"Down", XK_Down},         NamedKey{"Ins", XK_Insert},
    NamedKey{"Del", XK_Delete},        NamedKey{"PrtSc", XK_Print},
    NamedKey{"Pause", XK_Pause},       NamedKey{"Num *", XK_KP_Multiply},
    NamedKey{"Num +", XK_KP_Add},      NamedKey{"Num -", XK_KP_Subtract},
    NamedKey{"Num .", XK_KP_Decimal},  NamedKey{"Num /", XK_KP_Divide},
    // Other spellings read as well.
    NamedKey{"Print", XK_Print},       NamedKey{"Backspace", XK_BackSpace},
    NamedKey{"Escape", XK_Escape},     NamedKey{"Return", XK_Return},
    NamedKey{"Insert", XK_Insert},     NamedKey{"Delete", XK_Delete},
    NamedKey{"PageUp", XK_Prior},      NamedKey{"PageDown", XK_Next},
};

struct NamedModifier {
  std::string_view name;
  ShortcutModifier bit;
};
// The names written, in the order they are written.
constexpr std::array kModifiers{NamedModifier{"Shift", kShortcutShift},
                                NamedModifier{"Ctrl", kShortcutCtrl},
                                NamedModifier{"Alt", kShortcutAlt}};
// The names read.
constexpr std::array kModifierSpellings{NamedModifier{"Shift", kShortcutShift}, NamedModifier{"Ctrl", kShortcutCtrl},
                                        NamedModifier{"Control", kShortcutCtrl}, NamedModifier{"Alt", kShortcutAlt}};

// The unshifted punctuation keys of a US keyboard; their Latin-1 keysyms equal the character.
constexpr std::string_view kPunctuation = ";=,-./`[\\]'";

// The sizes are compared first because a string_view has no terminating null: strncasecmp then
// stays within both texts, and a mere prefix does not count as equal.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Blank text has to leave here: substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The modifier text starts with and the text after its "+", blanks around the "+" aside;
// nothing when text does not start with a modifier and a "+" that something follows.
std::optional<std::pair<ShortcutModifier, std::string_view>> PeelModifier(std::string_view text) {
  for (const auto& modifier : kModifierSpellings) {
    const std::size_t n = modifier.name.size();
    // At least one character must follow the name, so a bare "Ctrl" is left to be looked up as a
    // key name, where it fails.
    if (text.size() <= n || !SameText(text.substr(0, n), modifier.name)) continue;
    const std::string_view rest = Trimmed(text.substr(n));
    // rest is trimmed, so a second character means that something other than blanks follows the
    // "+". "Ctrl+" is therefore not peeled and fails later as an unknown key.
    if (rest.size() < 2 || rest[0] != '+') continue;
    return std::pair{modifier.bit, Trimmed(rest.substr(1))};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> KeysymOfName(std::string_view name) {
  for (const auto& key : kNamedKeys)
    if (SameText(name, key.name)) return key.keysym;
  if (name.size() == 1) {
    const char c = name[0];
    // Both cases give the lower-case keysym, so "A" and "a" are the same key and a capital does
    // not imply Shift.
    if (c >= 'a' && c <= 'z') return XK_a + (c - 'a');
    if (c >= 'A' && c <= 'Z') return XK_a + (c - 'A');
    if (c >= '0' && c <= '9') return XK_0 + (c - '0');
    if (kPunctuation.find(c) != std::string_view::npos) return static_cast<unsigned char>(c);
    return std::nullopt;
  }
  // A lone "F" never gets here: the one-character branch above has already taken it as the letter.
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
      // Checked after every digit, so a long run of digits cannot overflow n: "F999" stops at 99.
      if (n > 24) return std::nullopt;
    }
    // Refuses "F0" and leading zeros such as "F05". "F12" gives n = 12 and so XK_F1 + 11.
    if (n >= 1 && name[1] != '0') return XK_F1 + (n - 1);
    return std::nullopt;
  }
  // Only the digits are left for this form, "Num 7" giving XK_KP_0 + 7; the keypad's operators
  // were found in the table.
  if (name.size() == 5 && SameText(name.substr(0, 4), "Num ") && name[4] >= '0' && name[4] <= '9')
    return XK_KP_0 + (name[4] - '0');
  return std::nullopt;
}

std::optional<std::string> NameOfKeysym(std::uint32_t keysym) {
  for (const auto& key : kNamedKeys)
    if (key.keysym == keysym) return std::string(key.name);
  // Letters are written as capitals: XK_a + 2 becomes "C".
  if (keysym >= XK_a && keysym <= XK_z) return std::string(1, static_cast<char>('A' + (keysym - XK_a)));
  if (keysym >= XK_0 && keysym <= XK_9) return std::string(1, static_cast<char>(keysym));
  // The range check must come before the cast, which keeps only the low byte: keysym 0x13B would
  // otherwise pass for 0x3B, the semicolon.
  if (keysym < 0x80 && kPunctuation.find(static_cast<char>(keysym)) != std::string_view::npos)
    return std::string(1, static_cast<char>(keysym));
  if (keysym >= XK_F1 && keysym <= XK_F24) return "F" + std::to_string(keysym - XK_F1 + 1);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return "Num " + std::to_string(keysym - XK_KP_0);
  return std::nullopt;
}

}  // namespace

std::optional<Shortcut> ParseShortcutText(std::string_view text) {
  text = Trimmed(text);
  // This comparison minds case, unlike the key names: "(none)" goes on to the lookup and gives
  // nullopt.
  if (text.empty() || text == kNone) return Shortcut{};
  Shortcut shortcut;
  // Peel "<modifier>+" prefixes; what is left names the key, which may hold a "+" itself
  // ("Ctrl+Num +").
  while (const auto peeled = PeelModifier(text)) {
    const auto& [bit, rest] = *peeled;
    // The bit is compared, not the spelling, so "Ctrl+Control+A" is refused as a repeat too.
    if (shortcut.modifiers & bit) return std::nullopt;
    shortcut.modifiers |= bit;
    text = rest;
  }
  const auto keysym = KeysymOfName(text);
  if (!keysym) return std::nullopt;
  shortcut.keysym = *keysym;
  return shortcut;
}

std::string ShortcutToText(const Shortcut& shortcut) {
  // Without a name for the key the modifiers are dropped as well, so the result is never a prefix
  // with nothing after it. Modifiers 5 with XK_F1 give "Shift+Alt+F1".
  const auto name = shortcut.IsNone() ? std::nullopt : NameOfKeysym(shortcut.keysym);
  if (!name) return std::string(kNone);
  std::string text;
  for (const auto& modifier : kModifiers)
    if (shortcut.modifiers & modifier.bit) text.append(modifier.name).append("+");
  return text + *name;
}

}  // namespace ravelo::platform
