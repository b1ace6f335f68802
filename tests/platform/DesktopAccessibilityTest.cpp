#include "platform/DesktopAccessibility.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <unistd.h>

#include <optional>

#include "tests/support/OwnSessionBus.h"
#include "tests/support/TempDir.h"

namespace ravelo::platform {
namespace {

// One bus for the whole test program: Qt keeps the first session bus it connects to.
bool OwnSessionBus() {
  static const bool started = test::StartOwnSessionBus();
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
// or a run killed before it did (its record left behind), and stays on where an assistive tool
// turned it on. The screen reader's switch is never touched.
TEST(DesktopAccessibility, IsOnForTheRunAndPutBackOnlyWhereThisRunOrAKilledOneTurnedItOn) {
  if (!OwnSessionBus()) GTEST_SKIP() << "no session bus with the desktop's accessibility bus";
  const struct {
    const char* what;
    bool onBefore, recordBefore, onAfter;
  } cases[] = {{"off", false, false, false},
               {"on by an assistive tool", true, false, true},
               {"left on by a killed run", true, true, false},
               {"off again since a killed run", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir folder;
    const std::string record = folder.Path() + "data/Ravelo/AccessibilityTurnedOn";
    ASSERT_TRUE(test::SetAccessibilitySwitch("IsEnabled", c.onBefore));
    if (c.recordBefore) folder.Write("data/Ravelo/AccessibilityTurnedOn", "");
    {
      const DesktopAccessibility running(record);
      EXPECT_EQ(Switch("IsEnabled"), true);
      // What a run killed now leaves behind: the record wherever the switch is to go back off.
      EXPECT_EQ(Exists(record), !c.onAfter);
    }
    EXPECT_EQ(Switch("IsEnabled"), c.onAfter);
    EXPECT_FALSE(Exists(record));
    EXPECT_EQ(Switch("ScreenReaderEnabled"), false);
  }
}

}  // namespace
}  // namespace ravelo::platform
