#include "platform/DesktopAccessibility.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/DesktopSettingsMark.h"
#include "tests/support/OwnSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace ravelo::platform {
namespace {

// One bus for the whole test program: Qt keeps the first session bus it connects to. Its
// settings are kept by dconf, as on a desktop, in a folder of the test's own.
bool OwnSessionBus() {
  static const test::TempDir config;
  static const bool started = test::StartOwnSessionBusWithSettingsIn(config.Path());
  return started;
}

// A switch of the desktop's accessibility as the session's bus tells it; nullopt without an answer.
std::optional<bool> Switch(const char* name) {
  QDBusMessage call = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                     "org.freedesktop.DBus.Properties", "Get");
  call.setArguments({"org.a11y.Status", name});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The switch is on for the whole run; at the end it goes back off where this run turned it on,
// and stays on where it was on before and no record tells it was a killed run's. The screen
// reader's switch is never touched.
TEST(DesktopAccessibility, IsOnForTheRunAndPutBackOnlyWhereThisRunTurnedItOn) {
  if (!OwnSessionBus()) GTEST_SKIP() << "no session bus with the desktop's accessibility bus";
  const struct {
    const char* what;
    bool onBefore;
    const char* record;  // the record found, null for none
    bool onAfter;
  } cases[] = {{"off", false, nullptr, false},
               {"on by an assistive tool", true, nullptr, true},
               {"on, with the record of a run killed before it knew the settings' mark", true, "", true},
               {"on, with a record whose mark the settings no longer have", true, "dconf 1 2 3.4 5", true},
               {"off again since a killed run", false, "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir folder;
    const std::string record = folder.Path() + "data/Ravelo/AccessibilityTurnedOn";
    ASSERT_TRUE(test::SetAccessibilitySwitch("IsEnabled", c.onBefore));
    if (c.record) folder.Write("data/Ravelo/AccessibilityTurnedOn", c.record);
    {
      const DesktopAccessibility running(record);
      EXPECT_EQ(Switch("IsEnabled"), true);
      // What a run killed now leaves behind: the record wherever the switch is to go back off,
      // once the settings have stored the switch.
      if (c.onAfter)
        EXPECT_FALSE(Exists(record));
      else
        EXPECT_TRUE(test::WaitUntil([&] { return Exists(record); })) << "no record while the run lasts";
    }
    EXPECT_EQ(Switch("IsEnabled"), c.onAfter);
    EXPECT_FALSE(Exists(record));
    EXPECT_EQ(Switch("ScreenReaderEnabled"), false);
  }
}

// A run that is killed once it has made its record: it never ends, so it never puts the switch
// back.
void RunKilled(const std::string& record) {
  static auto* const killed = new std::vector<DesktopAccessibility*>;
  killed->push_back(new DesktopAccessibility(record));
  ASSERT_TRUE(test::WaitUntil([&] { return Exists(record); })) << "the run made no record";
}

// Sets the switch as a user does in the desktop's settings, once the settings have it stored.
void UserSets(bool on) {
  const std::string before = DesktopSettingsMark();
  ASSERT_TRUE(test::SetAccessibilitySwitch("IsEnabled", on));
  ASSERT_TRUE(test::WaitUntil([&] { return DesktopSettingsMark() != before; })) << "the settings never stored it";
}

// The next run puts back off the switch a killed run left on, unless the user has set it on
// since: then it stays on.
TEST(DesktopAccessibility, TheSwitchAKilledRunLeftOnIsPutBackByTheNextRunUnlessTheUserSetItOnSince) {
  if (!OwnSessionBus()) GTEST_SKIP() << "no session bus with the desktop's accessibility bus";
  for (const bool userSetsItOn : {false, true}) {
    SCOPED_TRACE(userSetsItOn ? "the user turned it off and on since" : "nobody touched it since");
    test::TempDir folder;
    const std::string record = folder.Path() + "data/Ravelo/AccessibilityTurnedOn";
    ASSERT_TRUE(test::SetAccessibilitySwitch("IsEnabled", false));
    RunKilled(record);
    ASSERT_EQ(Switch("IsEnabled"), true);
    if (userSetsItOn) {
      UserSets(false);
      UserSets(true);
    }
    { const DesktopAccessibility next(record); }
    EXPECT_EQ(Switch("IsEnabled"), userSetsItOn) << "the switch the next run left";
    EXPECT_FALSE(Exists(record));
  }
}

}  // namespace
}  // namespace ravelo::platform
