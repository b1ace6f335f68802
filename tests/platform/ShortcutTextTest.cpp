/*
 * Checks the conversion between a shortcut's text and its keysym with modifier bits, in both
 * directions. Each row of a table is parsed, its parts compared, and the result written back in
 * one fixed spelling whatever the input looked like. An empty text parses to a shortcut without a
 * key, while a malformed one gives no value at all.
 */
#include "platform/ShortcutText.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace ravelo::platform {
namespace {

struct TextCase {
  const char* text;
  Shortcut shortcut;
  const char* written;  // the text written back
};

// Letters parse to the lower-case keysym but are written in upper case, and modifiers come back in
// the order Shift, Ctrl, Alt: Alt+Shift+a gives XK_a and is written Shift+Alt+A.
TEST(ShortcutText, ReadsTheSettingsTextsAndWritesThemBack) {
  const TextCase cases[] = {
      {"Ctrl+F8", {XK_F8, kShortcutCtrl}, "Ctrl+F8"},
      {"Ctrl+F11", {XK_F11, kShortcutCtrl}, "Ctrl+F11"},
      {"Ctrl+F4", {XK_F4, kShortcutCtrl}, "Ctrl+F4"},
      {"F24", {XK_F24, 0}, "F24"},
      {"Shift+Alt+A", {XK_a, kShortcutShift | kShortcutAlt}, "Shift+Alt+A"},
      {"Alt+Shift+a", {XK_a, kShortcutShift | kShortcutAlt}, "Shift+Alt+A"},
      {"Ctrl+Shift+PrtSc", {XK_Print, kShortcutShift | kShortcutCtrl}, "Shift+Ctrl+PrtSc"},
      {"ctrl+shift+print", {XK_Print, kShortcutShift | kShortcutCtrl}, "Shift+Ctrl+PrtSc"},
      {"Shift+Ctrl+Alt+7", {XK_7, kShortcutShift | kShortcutCtrl | kShortcutAlt},
       "Shift+Ctrl+Alt+7"},
      {"Ctrl+Num +", {XK_KP_Add, kShortcutCtrl}, "Ctrl+Num +"},
      {"Alt+Num 5", {XK_KP_5, kShortcutAlt}, "Alt+Num 5"},
      {"Ctrl+;", {XK_semicolon, kShortcutCtrl}, "Ctrl+;"},
      {"Ctrl+PgDn", {XK_Next, kShortcutCtrl}, "Ctrl+PgDn"},
      {"Escape", {XK_Escape, 0}, "Esc"},
      {"  Ctrl+F9  ", {XK_F9, kShortcutCtrl}, "Ctrl+F9"},
      {"Ctrl + F8", {XK_F8, kShortcutCtrl}, "Ctrl+F8"},
      {"Control+F8", {XK_F8, kShortcutCtrl}, "Ctrl+F8"},
      {"alt +CONTROL+ shift +  f8", {XK_F8, kShortcutShift | kShortcutCtrl | kShortcutAlt}, "Shift+Ctrl+Alt+F8"},
      {"Shift + Num +", {XK_KP_Add, kShortcutShift}, "Shift+Num +"},
      {"(None)", {}, "(None)"},
      {"", {}, "(None)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseShortcutText(c.text);
    // Ends the test on a failed parse, since the checks below dereference the optional.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->keysym, c.shortcut.keysym);
    EXPECT_EQ(parsed->modifiers, c.shortcut.modifiers);
    EXPECT_EQ(ShortcutToText(*parsed), c.written);
  }
}

// The plus sign separates parts, yet Num + is a key name, so Ctrl+Num + parses while Ctrl++ does
// not. A modifier may not come twice, even spelt Ctrl and Control.
TEST(ShortcutText, RejectsTextsThatNameNoKey) {
  for (const char* text : {"Ctrl+", "Ctrl", "Ctrl+Ctrl+F8", "F0", "F25", "F08", "Ctrl+F8x",
                           "Win+A", "Ctrl+!", "Ctrl+Shift", "Num 10", "Ctrl + ", "Ctrl+Control+F8",
                           "Ctrl F8", "Ctrlx+F8", "Ctrl++", "(none)x"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseShortcutText(text).has_value());
  }
}

TEST(ShortcutText, WritesNoneForAKeyWithoutAName) {
  EXPECT_EQ(ShortcutToText(Shortcut{XK_exclam, kShortcutCtrl}), "(None)");
  // Without a key the modifiers are dropped too.
  EXPECT_EQ(ShortcutToText(Shortcut{0, kShortcutCtrl}), "(None)");
}

}  // namespace
}  // namespace ravelo::platform
