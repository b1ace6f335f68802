#include <gtest/gtest.h>

#include "capture/Keycapture.h"
#include "capture/Mousecapture.h"
#include "tests/support/FakePlatform.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

using platform::HookedInput;

// The triggers watch the desktop's input while they are installed, and only the events chosen.
TEST(SeriesTriggers, WatchTheChosenEventsWhileInstalled) {
  test::ScopedFakePlatform fake;
  int mouseShots = 0, keyShots = 0;
  TMouseCapture mouse([&] { ++mouseShots; });
  TKeyCapture keys([&] { ++keyShots; });
  ASSERT_TRUE(mouse.Install({513, 516, -1}, 10));
  ASSERT_TRUE(keys.Install({256, -1}, 10, "a1"));
  struct Case {
    HookedInput input;
    platform::HookEvent event;
    int mouse, keys;  // the shots afterwards
  };
  const Case cases[] = {
      {HookedInput::kMouse, {513, 0}, 1, 0},                      // left button down
      {HookedInput::kMouse, {514, 0}, 1, 0},                      // left up: not chosen
      {HookedInput::kMouse, {516, 0}, 2, 0},                      // right down
      {HookedInput::kKeys, {'A', 0}, 2, 1},                       // in the filter, without case
      {HookedInput::kKeys, {'B', 0}, 2, 1},                       // not in the filter
      {HookedInput::kKeys, {'1', platform::kKeyWasDownBit}, 2, 1},  // a repeat
      {HookedInput::kKeys, {'1', 0}, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fake->Hook(c.input, c.event), 1);
    EXPECT_EQ(mouseShots, c.mouse) << c.event.wParam;
    EXPECT_EQ(keyShots, c.keys) << c.event.wParam;
  }
  mouse.Uninstall();
  EXPECT_FALSE(mouse.Installed());
  EXPECT_EQ(fake->Hook(HookedInput::kMouse, {513, 0}), 0) << "no longer watched";
  EXPECT_EQ(mouseShots, 2);
}

TEST(SeriesTriggers, AHookThatCannotBeInstalledIsReportedAndTheSeriesRunsWithout) {
  test::ScopedFakePlatform fake;
  fake->hookError = "The X server lacks the RECORD extension.";
  test::BoxRecorder boxes;
  TMouseCapture mouse([] {});
  EXPECT_FALSE(mouse.Install({513, -1}, 10));
  EXPECT_FALSE(mouse.Installed());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("RECORD"), std::string::npos) << boxes.boxes[0].text;
}

}  // namespace
}  // namespace ravelo
