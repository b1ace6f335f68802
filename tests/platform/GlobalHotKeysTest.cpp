#include "platform/GlobalHotKeys.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/X11Display.h"
#include "tests/platform/X11TestWindows.h"
#include "tests/support/EventPump.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace ravelo::platform {
namespace {

class GlobalHotKeysTest : public ::testing::Test {
 protected:
  // The ids that pressing keys with xdotool fired. A key of our own pressed last marks the end:
  // the server delivers in order, so whatever the keys fire has come once the marker has.
  std::vector<int> Press(const char* keys) {
    pressed_.clear();
    if (hotKeys_->Register(kMarker, *ParseShortcutText("Ctrl+Shift+F11")) != HotKeyStatus::kRegistered) {
      ADD_FAILURE() << "the end marker could not be registered";
      return {};
    }
    EXPECT_EQ(std::system((std::string("xdotool key ") + keys + " ctrl+shift+F11").c_str()), 0);
    const bool ended = test::PumpUntil([this] { return !pressed_.empty() && pressed_.back() == kMarker; });
    hotKeys_->Unregister(kMarker);
    if (!ended) {
      ADD_FAILURE() << "the end marker after \"" << keys << "\" never arrived";
      return pressed_;
    }
    pressed_.pop_back();
    return pressed_;
  }
  static constexpr int kMarker = 99;
  std::vector<int> pressed_;
  std::unique_ptr<GlobalHotKeys> hotKeys_ =
      CreateX11GlobalHotKeys([this](int id) { pressed_.push_back(id); });
};

TEST_F(GlobalHotKeysTest, FiresWhateverTheLockKeys) {
  X11_TEST_SETUP();
  ASSERT_EQ(hotKeys_->Register(7, *ParseShortcutText("Ctrl+F8")), HotKeyStatus::kRegistered);
  ASSERT_EQ(hotKeys_->Register(9, *ParseShortcutText("Shift+Alt+A")), HotKeyStatus::kRegistered);
  const unsigned numLock = XkbKeysymToModifiers(x.display(), XK_Num_Lock);
  struct Case {
    const char* name;
    unsigned locks;
  };
  for (const Case& c : {Case{"no lock", 0}, Case{"Caps Lock", LockMask}, Case{"Num Lock", numLock},
                        Case{"both", LockMask | numLock}}) {
    SCOPED_TRACE(c.name);
    XkbLockModifiers(x.display(), XkbUseCoreKbd, LockMask | numLock, c.locks);
    XSync(x.display(), False);
    EXPECT_EQ(Press("ctrl+F8"), std::vector<int>{7});
    EXPECT_EQ(Press("shift+alt+a"), std::vector<int>{9});
    EXPECT_EQ(Press("F8 ctrl+shift+F8 alt+a"), std::vector<int>{});
  }
  XkbLockModifiers(x.display(), XkbUseCoreKbd, LockMask | numLock, 0);
  XSync(x.display(), False);

  hotKeys_->Unregister(7);
  EXPECT_EQ(Press("ctrl+F8 shift+alt+a"), std::vector<int>{9});
}

// Ctrl+Alt+F1..F12 switch consoles in the server's keyboard map: the server never reports their
// presses, so such a key is refused rather than held in vain; with Shift added the press comes.
TEST_F(GlobalHotKeysTest, RefusesAKeyTheServerActsOnItself) {
  X11_TEST_SETUP();
  EXPECT_EQ(hotKeys_->Register(1, *ParseShortcutText("alt + CONTROL + f8")), HotKeyStatus::kKeptByServer);
  EXPECT_EQ(hotKeys_->Register(2, *ParseShortcutText("Ctrl+Alt+F1")), HotKeyStatus::kKeptByServer);
  EXPECT_EQ(Press("ctrl+alt+F8"), std::vector<int>{});
  ASSERT_EQ(hotKeys_->Register(3, *ParseShortcutText("Shift+Ctrl+Alt+F8")), HotKeyStatus::kRegistered);
  EXPECT_EQ(Press("shift+ctrl+alt+F8"), std::vector<int>{3});
}

// Whether the test's connection can grab a key combination on the root itself, left held.
bool OthersCanGrab(test::TestConnection& x, KeySym keysym, unsigned modifiers) {
  X11ErrorTrap trap(x.display());
  XGrabKey(x.display(), XKeysymToKeycode(x.display(), keysym), modifiers, x.root(), False,
           GrabModeAsync, GrabModeAsync);
  return !trap.Failed();
}

TEST_F(GlobalHotKeysTest, ReportsAKeyHeldElsewhereAndHoldsNothingThen) {
  X11_TEST_SETUP();
  ASSERT_TRUE(OthersCanGrab(x, XK_F9, ControlMask));
  EXPECT_EQ(hotKeys_->Register(1, *ParseShortcutText("Ctrl+F9")), HotKeyStatus::kTaken);
  EXPECT_TRUE(OthersCanGrab(x, XK_F9, ControlMask | LockMask));
  XUngrabKey(x.display(), AnyKey, AnyModifier, x.root());
  XSync(x.display(), False);

  EXPECT_EQ(hotKeys_->Register(2, *ParseShortcutText("Ctrl+F9")), HotKeyStatus::kRegistered);
  EXPECT_FALSE(OthersCanGrab(x, XK_F9, ControlMask | LockMask));
  // Two hot keys of ours on one combination would fire together: the second is refused.
  EXPECT_EQ(hotKeys_->Register(3, *ParseShortcutText("ctrl+f9")), HotKeyStatus::kTaken);
  EXPECT_EQ(Press("ctrl+F9"), std::vector<int>{2});

  // Registering "(None)" under the id, or ending, gives the keys back.
  EXPECT_EQ(hotKeys_->Register(2, *ParseShortcutText("(None)")), HotKeyStatus::kNoKey);
  EXPECT_TRUE(OthersCanGrab(x, XK_F9, ControlMask));
  EXPECT_EQ(hotKeys_->Register(4, *ParseShortcutText("Ctrl+F10")), HotKeyStatus::kRegistered);
  hotKeys_.reset();
  EXPECT_TRUE(OthersCanGrab(x, XK_F10, ControlMask | LockMask));
  XUngrabKey(x.display(), AnyKey, AnyModifier, x.root());
  XSync(x.display(), False);
}

}  // namespace
}  // namespace ravelo::platform
