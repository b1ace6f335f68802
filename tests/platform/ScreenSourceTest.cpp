/*
 * Tests reading pixels from the X screen into a caller's BGR24 buffer, and reading single pixels.
 * A window with a computed pattern covers the screen, so the wanted colour of each pixel follows
 * from its position alone. Grabs are compared with that pattern and, independently, with a picture
 * taken by ImageMagick. Guard bytes after each row show whether a grab wrote outside the pixels it
 * was given.
 */
#include "platform/ScreenSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/X11TestWindows.h"
#include "tests/support/TempDir.h"

namespace ravelo::platform {
namespace {

// A top-down BGR24 buffer with the imaging bitmaps' stride and a guard byte pattern past each
// row, so that a grab that writes outside its rows is seen.
struct Buffer {
  static constexpr std::uint8_t kGuard = 0xA5;
  int width, height, stride;
  std::vector<std::uint8_t> bytes;
  // The row is rounded up to four bytes and gets four more, so at least four guard bytes follow
  // the pixels. A width of 333 needs 999 bytes, rounds to 1000 and gives a stride of 1004. The
  // stride must be declared before bytes, whose size uses it.
  Buffer(int w, int h)
      : width(w), height(h), stride((w * 3 + 3) / 4 * 4 + 4),
        bytes(static_cast<std::size_t>(stride) * h, kGuard) {}
  // Points into bytes, so the buffer must outlive the target.
  Bgr24Target Target() { return {bytes.data(), width, height, stride}; }
  // The bytes lie blue, green, red; the result is 0xRRGGBB, the form in which the pattern is
  // compared.
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &bytes[static_cast<std::size_t>(y) * stride + x * 3];
    return (p[2] << 16) | (p[1] << 8) | p[0];
  }
  bool GuardsIntact() const {
    for (int y = 0; y < height; ++y)
      for (int i = width * 3; i < stride; ++i)
        if (bytes[static_cast<std::size_t>(y) * stride + i] != kGuard) return false;
    return true;
  }
};

// Every pixel of a grab of `area` is the pattern where the area is on the screen, else black.
::testing::AssertionResult ShowsArea(const Buffer& buffer, const QRect& area, const QRect& screen) {
  for (int y = 0; y < buffer.height; ++y)
    for (int x = 0; x < buffer.width; ++x) {
      const QPoint p(area.x() + x, area.y() + y);
      const std::uint32_t want = screen.contains(p) ? test::PatternAt(p.x(), p.y()) : 0;
      if (buffer.At(x, y) != want)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " (screen " << p.x() << "," << p.y() << ") is "
               << std::hex << buffer.At(x, y) << ", want " << want;
    }
  if (!buffer.GuardsIntact()) return ::testing::AssertionFailure() << "wrote past a row";
  return ::testing::AssertionSuccess();
}

// The parameter chooses how the source fetches pixels: true for shared memory, false for plain
// image requests. Both must give the same result.
class ScreenSourceTest : public ::testing::TestWithParam<bool> {};

TEST_P(ScreenSourceTest, GrabsTheVisiblePartAndFillsTheRestBlack) {
  X11_TEST_SETUP();
  const QRect screen = x.ScreenRect();
  x.CreateWindow(screen);
  const int w = screen.width(), h = screen.height();
  const QRect areas[] = {
      QRect(0, 0, w, h),              // the whole screen
      QRect(300, 260, 333, 211),      // inside, odd width
      QRect(w - 1, h - 1, 1, 1),      // the last pixel
      QRect(-40, -30, 100, 80),       // over the top-left corner
      QRect(w - 60, h - 50, 100, 80), // over the bottom-right corner
      QRect(-10, 100, w + 20, 7),     // wider than the screen
      QRect(w + 5, 10, 20, 20),       // wholly off the screen
  };
  // One source serves all the areas, so a grab must also come out right after one of another size.
  auto source = CreateX11ScreenSource(GetParam());
  for (const QRect& area : areas) {
    SCOPED_TRACE(testing::Message() << area.x() << "," << area.y() << " " << area.width() << "x"
                                    << area.height());
    Buffer buffer(area.width(), area.height());
    ASSERT_TRUE(source->Grab(area.topLeft(), buffer.Target()));
    EXPECT_TRUE(ShowsArea(buffer, area, screen));
  }
}

INSTANTIATE_TEST_SUITE_P(ShmAndPlain, ScreenSourceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Shm" : "GetImage"; });

TEST(X11ScreenSource, AgreesWithImageMagick) {
  X11_TEST_SETUP();
  const QRect screen = x.ScreenRect();
  x.CreateWindow(screen);
  x.CreateWindow(QRect(100, 120, 300, 200), 0, false);  // a black window over the pattern
  test::TempDir dir;
  const std::string ppm = dir.Path() + "root.ppm";
  ASSERT_EQ(std::system(("import -window root -depth 8 ppm:" + ppm).c_str()), 0);
  std::ifstream file(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  file >> magic >> width >> height >> max;
  // A single whitespace byte separates the PPM header from the pixels. Left in, it would shift
  // each colour by one byte.
  file.get();
  const std::vector<char> rgb((std::istreambuf_iterator<char>(file)), {});
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(QSize(width, height), screen.size());
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);

  Buffer buffer(width, height);
  ASSERT_TRUE(CreateX11ScreenSource()->Grab(QPoint(0, 0), buffer.Target()));
  // Counted and checked once, so that a wrong grab gives one number and not a failure for each
  // pixel.
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x0 = 0; x0 < width; ++x0) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&rgb[(static_cast<std::size_t>(y) * width + x0) * 3]);
      differing += buffer.At(x0, y) != static_cast<std::uint32_t>((p[0] << 16) | (p[1] << 8) | p[2]);
    }
  EXPECT_EQ(differing, 0);
  // Column 150 lies in the black window, which starts at column 100, and column 99 is the pattern
  // just beside it. This shows that the two pictures do not agree merely by both being blank.
  EXPECT_EQ(buffer.At(150, 150), 0u);
  EXPECT_EQ(buffer.At(99, 150), test::PatternAt(99, 150));
}

// With no width or no height there is nothing to write, so even a null buffer succeeds. Ten pixels
// need 30 bytes, so a stride of 29 is refused, as is a null buffer with pixels to fill. A refused
// grab must leave the buffer untouched.
TEST(X11ScreenSource, EmptyTargetAsksNothingAndAShortStrideIsRefused) {
  auto source = CreateX11ScreenSource();
  EXPECT_TRUE(source->Grab(QPoint(10, 10), Bgr24Target{nullptr, 0, 5, 0}));
  EXPECT_TRUE(source->Grab(QPoint(10, 10), Bgr24Target{nullptr, 5, 0, 16}));
  Buffer buffer(10, 4);
  EXPECT_FALSE(source->Grab(QPoint(0, 0), Bgr24Target{buffer.bytes.data(), 10, 4, 29}));
  EXPECT_FALSE(source->Grab(QPoint(0, 0), Bgr24Target{nullptr, 10, 4, 32}));
  EXPECT_TRUE(std::all_of(buffer.bytes.begin(), buffer.bytes.end(),
                          [](std::uint8_t b) { return b == Buffer::kGuard; }));
}

TEST(X11ScreenSource, ReadsOnePixelAsColourValue) {
  X11_TEST_SETUP();
  const QRect screen = x.ScreenRect();
  x.CreateWindow(screen);
  auto source = CreateX11ScreenSource();
  // QRect's right() and bottom() are the last column and row inside the screen, whereas x = width,
  // asked for below, is the first one outside and gives no value.
  for (const QPoint p : {QPoint(0, 0), QPoint(517, 300), QPoint(screen.right(), screen.bottom())}) {
    const std::uint32_t rgb = test::PatternAt(p.x(), p.y());
    // Red and blue change places, because the colour value keeps red in its lowest byte: 0x112233
    // becomes 0x332211.
    const std::uint32_t colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    EXPECT_EQ(source->PixelAt(p), colorref);
  }
  EXPECT_FALSE(source->PixelAt(QPoint(-1, 0)).has_value());
  EXPECT_FALSE(source->PixelAt(QPoint(screen.width(), 0)).has_value());
}

}  // namespace
}  // namespace ravelo::platform
