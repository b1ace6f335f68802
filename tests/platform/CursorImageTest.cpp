/*
 * Reads the current X11 cursor twice and checks its size, pixel count, hot spot and serial.
 */
#include "platform/CursorImage.h"

#include <gtest/gtest.h>

#include "tests/support/Display.h"

namespace ravelo::platform {
namespace {

TEST(X11CursorSource, ReadsTheShapeWithItsHotSpot) {
  REQUIRE_DISPLAY();
  auto source = CreateX11CursorSource();
  CursorImage image;
  ASSERT_TRUE(source->CurrentCursor(image));
  EXPECT_GT(image.width, 0);
  EXPECT_GT(image.height, 0);
  // One pixel value per position, without padding between rows.
  EXPECT_EQ(image.argb.size(), static_cast<std::size_t>(image.width) * image.height);
  EXPECT_LT(image.xHot, image.width);
  EXPECT_LT(image.yHot, image.height);

  CursorImage again;
  // The serial identifies the shape, so an unchanged cursor must report the same one.
  ASSERT_TRUE(source->CurrentCursor(again));
  EXPECT_EQ(again.serial, image.serial);
}

}  // namespace
}  // namespace ravelo::platform
