#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The settings name global hot keys by text: "Ctrl+F8", "Shift+Alt+A", "Ctrl+Shift+PrtSc",
// "(None)". This unit turns such a text into a key and modifiers and back, without a display.
namespace ravelo::platform {

enum ShortcutModifier : unsigned {
  kShortcutShift = 1,
  kShortcutCtrl = 2,
  kShortcutAlt = 4,
};

// A key with its modifiers. The key is an X keysym (letters as their lower-case keysym);
// 0 is no key at all, which is what "(None)" means.
struct Shortcut {
  std::uint32_t keysym = 0;
  unsigned modifiers = 0;

  bool IsNone() const { return keysym == 0; }
  bool operator==(const Shortcut&) const = default;
};

// Modifier names ("Shift", "Ctrl" or "Control", "Alt") come first, each followed by "+", in any
// order and without case, with or without blanks around the "+" ("Ctrl + F8"); the rest names
// the key ("F8", "A", "PgUp", "PrtSc", "Num +", ";"). "(None)" and an empty text give no key. A text that names no known key, or repeats a modifier, gives
// nullopt: the caller then has a hot key without a key.
std::optional<Shortcut> ParseShortcutText(std::string_view text);

// The text of a shortcut as the settings store it: modifiers in the order Shift, Ctrl, Alt,
// then the key's name ("Shift+Ctrl+PrtSc"); "(None)" when there is no key or the key has no
// name here.
std::string ShortcutToText(const Shortcut& shortcut);

}  // namespace ravelo::platform
