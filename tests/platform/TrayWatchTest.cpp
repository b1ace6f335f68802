#include "platform/TrayWatch.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/X11TestWindows.h"
#include "tests/support/EventPump.h"

namespace ravelo::platform {
namespace {

// A notification area is a client that owns the screen's tray selection; the selection ends
// with its window.
class TrayWatchTest : public ::testing::Test {
 protected:
  static Window TakeSelection(Display* display) {
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, Selection(display), owner, CurrentTime);
    return owner;
  }
  static Atom Selection(Display* display) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XInternAtom(display, name.c_str(), False);
  }
};

// Areas that come and go, one at a time and in a quick burst: the watch ends each time where the
// desktop is, and says so.
TEST_F(TrayWatchTest, FollowsANotificationAreaThatComesAndGoes) {
  X11_TEST_SETUP();
  ASSERT_EQ(XGetSelectionOwner(x.display(), Selection(x.display())), static_cast<Window>(None))
      << "the test display has a notification area of its own";
  bool told = false, said = false;
  const std::unique_ptr<TrayWatch> watch = WatchX11Tray([&](bool present) {
    told = true;
    said = present;
  });
  ASSERT_TRUE(watch);
  EXPECT_FALSE(watch->Present());

  const Window first = TakeSelection(x.display());
  XSync(x.display(), False);
  ASSERT_TRUE(test::PumpUntil([&] { return watch->Present(); })) << "the area that came";
  EXPECT_TRUE(told && said);
  XDestroyWindow(x.display(), first);
  XSync(x.display(), False);
  ASSERT_TRUE(test::PumpUntil([&] { return !watch->Present(); })) << "the area that went";
  EXPECT_FALSE(said);

  // A burst the server still works through while the watch reads and asks for the owner: the
  // changes that come in with the owner's answer wait in Xlib's queue, and must be read too.
  for (int round = 0; round < 2000; ++round) XDestroyWindow(x.display(), TakeSelection(x.display()));
  XFlush(x.display());
  for (int drains = 0; drains < 200; ++drains) QCoreApplication::processEvents();
  XSync(x.display(), False);
  EXPECT_TRUE(test::PumpUntil([&] { return !watch->Present(); })) << "an area gone in a burst is told gone";
  const Window lastOwner = TakeSelection(x.display());
  XSync(x.display(), False);
  EXPECT_TRUE(test::PumpUntil([&] { return watch->Present(); })) << "and one that comes after it, come";
  XDestroyWindow(x.display(), lastOwner);
  XSync(x.display(), False);
}

}  // namespace
}  // namespace ravelo::platform
