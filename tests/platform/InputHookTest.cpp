/*
 * Tests the input hook in two layers. The pure parts, which turn keysyms, button presses and key
 * codes into Windows-style codes and flags, are called directly with made-up times and positions.
 * The X11 part installs a hook, lets xdotool press keys and buttons, and compares the events that
 * the callback gathers in events_. Each such run ends with a marker press, so a test waits for a
 * known event and not for a fixed time.
 */
#include "platform/InputHook.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/X11TestWindows.h"
#include "tests/support/EventPump.h"

#include <X11/keysym.h>

namespace ravelo::platform {
namespace {

// Both cases of a letter give the upper-case code, and a keysym without a virtual key, such as
// eacute, gives 0.
TEST(InputHook, VirtualKeysOfKeysyms) {
  struct Case {
    unsigned long keysym;
    std::uint32_t key;
  };
  for (const Case& c : {Case{XK_a, 'A'}, Case{XK_Z, 'Z'}, Case{XK_1, '1'}, Case{XK_KP_3, 0x63},
                        Case{XK_F1, 0x70}, Case{XK_F12, 0x7B}, Case{XK_Return, 0x0D},
                        Case{XK_Shift_R, 0x10}, Case{XK_space, 0x20}, Case{XK_Left, 0x25},
                        Case{XK_comma, 0xBC}, Case{XK_eacute, 0}}) {
    SCOPED_TRACE(c.keysym);
    EXPECT_EQ(VirtualKeyOfKeysym(c.keysym), c.key);
  }
}

// The expected values trace the double-click rule. The press at 1400 is 400 ms and 2 pixels from
// the one at 1000, so it is a double click (515). The press at 2001 comes 501 ms after the one at
// 1500, and the press at 2100 is 3 pixels off, so both are single (513).
TEST(InputHook, MouseMessagesAsWindowsSendsThem) {
  MouseMessages mouse;
  // A double click, then a third quick press that starts a new pair.
  EXPECT_EQ(mouse.Press(1, 1000, 10, 10), 513u);
  EXPECT_EQ(mouse.Release(1), 514u);
  EXPECT_EQ(mouse.Press(1, 1400, 12, 8), 515u);
  EXPECT_EQ(mouse.Release(1), 514u);
  EXPECT_EQ(mouse.Press(1, 1500, 12, 8), 513u);
  // Too late, too far, or another button: no double click.
  EXPECT_EQ(mouse.Press(1, 2001, 12, 8), 513u);
  EXPECT_EQ(mouse.Press(1, 2100, 15, 8), 513u);
  EXPECT_EQ(mouse.Press(3, 2200, 15, 8), 516u);
  EXPECT_EQ(mouse.Press(3, 2300, 15, 8), 518u);
  EXPECT_EQ(mouse.Press(2, 2400, 15, 8), 519u);
  EXPECT_EQ(mouse.Release(2), 520u);
  // Buttons 4 to 7 are the wheel: the press gives the message, and the release gives 0, meaning no
  // message.
  for (unsigned wheel : {4u, 5u, 6u, 7u}) {
    EXPECT_EQ(mouse.Press(wheel, 2500, 0, 0), 522u);
    EXPECT_EQ(mouse.Release(wheel), 0u);
  }
  EXPECT_EQ(mouse.Press(8, 2600, 0, 0), 0u);
}

// The down state is kept per key code: pressing 39 leaves 38 down, and releasing 38 clears it, so
// that its next press counts as a first one.
TEST(InputHook, KeyFlagsMarkRepeatsAndReleases) {
  KeyFlags keys;
  EXPECT_EQ(keys.Press(38), 0u);
  EXPECT_EQ(keys.Press(38), kKeyWasDownBit);
  EXPECT_EQ(keys.Press(39), 0u);
  EXPECT_EQ(keys.Release(38), kKeyReleasedBit | kKeyWasDownBit);
  EXPECT_EQ(keys.Press(38), 0u);
}

class InputHookX11Test : public ::testing::Test {
 protected:
  std::unique_ptr<InputHook> Install(HookedInput input) {
    std::string error;
    // The callback writes into the fixture, so the hook must end before the fixture does. The
    // tests keep it in a local variable for that.
    auto hook = InstallX11InputHook(input, [this](HookEvent e) { events_.push_back(e); }, &error);
    EXPECT_TRUE(hook) << error;
    return hook;
  }
  // The events that running xdotool with arguments gave. A click or key of the marker's pressed
  // last ends them: the server records in order, so whatever the arguments gave has come once the
  // marker's events have. Arguments that press the marker's own button themselves say how often,
  // so that their press is not taken for the marker's.
  std::vector<HookEvent> Run(const std::string& arguments, HookedInput input, int markerPressesInArguments = 0) {
    const bool mouse = input == HookedInput::kMouse;
    const std::vector<HookEvent> marker =
        mouse ? std::vector<HookEvent>{{516, 0}, {517, 0}}
              : std::vector<HookEvent>{{0x7B, 0}, {0x7B, kKeyReleasedBit | kKeyWasDownBit}};
    events_.clear();
    EXPECT_EQ(std::system(("xdotool " + arguments + (mouse ? " click 3" : " key F12")).c_str()), 0);
    // The count matters when the arguments press the marker's button. For "click 3 click 2" the
    // events 516, 517 already look like the marker at the end, but only one 516 has come and two
    // are wanted, so the wait goes on.
    const auto ended = [&] {
      return events_.size() >= marker.size() &&
             std::equal(marker.begin(), marker.end(), events_.end() - marker.size()) &&
             std::count(events_.begin(), events_.end(), marker.front()) == markerPressesInArguments + 1;
    };
    if (!test::PumpUntil(ended)) {
      ADD_FAILURE() << "the end marker after \"" << arguments << "\" never arrived";
      return events_;
    }
    return {events_.begin(), events_.end() - static_cast<std::ptrdiff_t>(marker.size())};
  }
  std::vector<HookEvent> events_;
};

std::vector<HookEvent> Mouse(std::initializer_list<std::uint32_t> messages) {
  std::vector<HookEvent> events;
  for (std::uint32_t m : messages) events.push_back({m, 0});
  return events;
}

TEST_F(InputHookX11Test, MouseButtonsDoubleClicksAndWheel) {
  X11_TEST_SETUP();
  auto hook = Install(HookedInput::kMouse);
  ASSERT_TRUE(hook);
  // Each run moves the pointer far from where the last one clicked, so that no press pairs with an
  // earlier one, the marker's included, into a double click.
  EXPECT_EQ(Run("mousemove 100 100 click 1", HookedInput::kMouse), Mouse({513, 514}));
  EXPECT_EQ(Run("mousemove 300 100 click --repeat 2 --delay 80 1", HookedInput::kMouse), Mouse({513, 514, 515, 514}));
  EXPECT_EQ(Run("mousemove 500 100 click 3 click 2", HookedInput::kMouse, 1), Mouse({516, 517, 519, 520}));
  EXPECT_EQ(Run("mousemove 700 100 click 4 click 5 click 6 click 7", HookedInput::kMouse), Mouse({522, 522, 522, 522}));
  // Motion is not watched, nor are keys.
  EXPECT_EQ(Run("mousemove 20 20 mousemove 40 40 key a", HookedInput::kMouse), Mouse({}));
}

TEST_F(InputHookX11Test, KeysWithRepeatAndReleaseBits) {
  X11_TEST_SETUP();
  auto hook = Install(HookedInput::kKeys);
  ASSERT_TRUE(hook);
  const std::uint32_t up = kKeyReleasedBit | kKeyWasDownBit;
  // A held key repeats: the server's repeats come as presses with the repeat bit. The second it
  // is held is what makes the server repeat it.
  XAutoRepeatOn(x.display());
  XSync(x.display(), False);
  const auto held = Run("keydown a sleep 1 keyup a", HookedInput::kKeys);
  // At least the first press, one repeat and the release; with fewer, the loop below would check
  // nothing.
  ASSERT_GE(held.size(), 3u);
  EXPECT_EQ(held.front(), (HookEvent{'A', 0}));
  for (std::size_t i = 1; i + 1 < held.size(); ++i) EXPECT_EQ(held[i], (HookEvent{'A', kKeyWasDownBit}));
  EXPECT_EQ(held.back(), (HookEvent{'A', up}));
  // The shifted key is still reported as '1', not as the character it types. Shift is let go
  // first, so its release comes before that of '1'.
  EXPECT_EQ(Run("key shift+1", HookedInput::kKeys),
            (std::vector<HookEvent>{{0x10, 0}, {'1', 0}, {0x10, up}, {'1', up}}));
  EXPECT_EQ(Run("key F5 click 1", HookedInput::kKeys), (std::vector<HookEvent>{{0x74, 0}, {0x74, up}}));
}

// No event loop runs between the key presses and the reset, so the events are still undelivered
// when the hook goes. Pumping afterwards gives any left over the chance to show up.
TEST_F(InputHookX11Test, EventsQueuedAtUninstallAreDropped) {
  X11_TEST_SETUP();
  auto hook = Install(HookedInput::kKeys);
  ASSERT_TRUE(hook);
  EXPECT_EQ(std::system("xdotool key b key c"), 0);
  XSync(x.display(), False);
  hook.reset();
  events_.clear();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(events_.empty());
  // A later hook starts afresh.
  hook = Install(HookedInput::kKeys);
  // Exactly the press and release of d: a leftover b or c would make the count larger.
  EXPECT_EQ(Run("key d", HookedInput::kKeys).size(), 2u);
}

TEST(InputHook, ClearMessageWithoutRecordExtension) {
  REQUIRE_DISPLAY();
  // A second server without the RECORD extension. With -displayfd 1 it picks a free display and
  // writes its number to standard output, which is what the wait below reads.
  QProcess server;
  server.start("Xvfb", {"-displayfd", "1", "-extension", "RECORD", "-nolisten", "tcp",
                        "-screen", "0", "320x240x24"});
  ASSERT_TRUE(server.waitForReadyRead(test::kWaitMs)) << "Xvfb named no display";
  const std::string name = ":" + server.readAllStandardOutput().trimmed().toStdString();
  const std::string saved = std::getenv("DISPLAY");
  setenv("DISPLAY", name.c_str(), 1);
  std::string error;
  auto hook = InstallX11InputHook(HookedInput::kMouse, [](HookEvent) {}, &error);
  // Put back before anything is checked, so that a failure here cannot send later tests to the
  // server that is about to end.
  setenv("DISPLAY", saved.c_str(), 1);
  server.terminate();
  server.waitForFinished(5000);
  EXPECT_FALSE(hook);
  EXPECT_NE(error.find("RECORD"), std::string::npos) << error;
}

}  // namespace
}  // namespace ravelo::platform
