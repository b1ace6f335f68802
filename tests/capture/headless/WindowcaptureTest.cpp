/*
 * Checks how a window's rectangle is worked out, how two grabs of it are merged into one picture
 * with alpha, and how whole grabs behave on a simulated desktop. The first tests call the pure
 * functions with tables of cases. The later ones share a fixture that places windows on the fake
 * desktop, marks one as the foreground window and then compares the grab's size, position or
 * pixels with the desktop's known pattern. Rectangles reaching past the screen are expected back
 * cut to it, and a missing foreground window is expected to give an empty result.
 */
#include "capture/Windowcapture.h"

#include <gtest/gtest.h>

#include "capture/Fakebackground.h"
#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "tests/capture/PickDriver.h"
#include "tests/capture/headless/FakeDesktop.h"

namespace ravelo {
namespace {

TEST(PadWindowRect, AddsTheMarginOrCutsAMaximisedFrameAtTheMonitor) {
  struct Case {
    const char* name;
    QRect window;
    bool maximised;
    QRect monitor;
    QRect rect;
    QPoint offset;
  };
  const QRect first(0, 0, 1280, 1024), second(1280, 0, 800, 600);
  // The offset is the returned corner minus the window's own corner. With margins 10 and 5, a
  // window at (100, 100) gives (90, 95) and so (-10, -5). A maximised one gets no margin: its
  // frame from -4 is cut at the monitor's 0, which gives (4, 4).
  const Case cases[] = {
      {"margins", QRect(100, 100, 200, 150), false, first, QRect(90, 95, 220, 160), QPoint(-10, -5)},
      {"maximised, frame beyond the edges", QRect(-4, -4, 1288, 1032), true, first, first, QPoint(4, 4)},
      {"maximised on the second monitor", QRect(1276, -4, 808, 608), true, second, second, QPoint(4, 4)},
      {"maximised inside", QRect(0, 0, 1280, 1024), true, first, first, QPoint(0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto padded = PadWindowRect(c.window, c.maximised, 10, 5, c.monitor);
    EXPECT_EQ(padded.Rect, c.rect);
    EXPECT_EQ(padded.Offset, c.offset);
  }
}

TEST(ParseWindowCaptureMode, NamesAreCaseSensitive) {
  EXPECT_EQ(ParseWindowCaptureMode("ExpandArea"), TWindowCaptureMode::ExpandArea);
  EXPECT_EQ(ParseWindowCaptureMode("AlphaChannel"), TWindowCaptureMode::AlphaChannel);
  // Names that match neither mode, the empty one included, fall back to Standard without an error.
  for (const char* text : {"Standard", "alphachannel", "EXPANDAREA", ""})
    EXPECT_EQ(ParseWindowCaptureMode(text), TWindowCaptureMode::Standard) << text;
}

TEST(MergeAlpha, DerivesAlphaFromTheTwoBackgrounds) {
  struct Case {
    const char* name;
    std::uint8_t white[3], black[3];  // B, G, R over each background
    std::uint8_t colour[3], alpha;
  };
  // The expected alpha fits 255 minus the blue difference between the grabs, and the colour is the
  // black grab's value times 255 / alpha, rounded. For "half", 255 - (192 - 64) = 127 and 64 * 255
  // / 127 = 129. In the fourth case alpha is 255 - 70 = 185, and green's 250 * 255 / 185 = 344 is
  // held at 255. At alpha 0 and in the last case, where the difference is negative, the white
  // grab's colour stays.
  const Case cases[] = {
      {"background on both", {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, 0},
      {"opaque", {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, 255},
      {"half", {192, 192, 192}, {64, 64, 0}, {129, 129, 0}, 127},
      {"rounded colour held at 255", {100, 100, 100}, {30, 250, 40}, {41, 255, 55}, 185},
      {"brighter over black: opaque", {40, 50, 60}, {60, 70, 80}, {40, 50, 60}, 255},
  };
  // Every row holds the cases; enough rows that they are merged in several bands.
  constexpr int kRows = 150;
  TRawBMP white, black;
  white.SetSize(static_cast<int>(std::size(cases)), kRows);
  black.SetSize(white.Width(), kRows);
  for (int y = 0; y < kRows; ++y)
    for (std::size_t i = 0; i < std::size(cases); ++i)
      for (int c = 0; c < 3; ++c) {
        // Rows are stepped by RowInc, not by width times 3, as a bitmap's rows may be longer than
        // their pixels.
        white.Bits()[y * white.RowInc() + i * 3 + c] = cases[i].white[c];
        black.Bits()[y * black.RowInc() + i * 3 + c] = cases[i].black[c];
      }
  const auto picture = MergeAlpha(white, black);
  for (int y = 0; y < kRows; ++y)
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + " in row " + std::to_string(y));
      for (int c = 0; c < 3; ++c) ASSERT_EQ(picture->Scanline(y)[i * 3 + c], cases[i].colour[c]) << c;
      ASSERT_EQ(picture->AlphaScanline(y)[i], cases[i].alpha);
    }
  // Grabs of different sizes can't be paired pixel by pixel, so the merge must throw.
  TRawBMP other;
  other.SetSize(2, 2);
  EXPECT_THROW(MergeAlpha(white, other), std::invalid_argument);
}

class WindowCaptureTest : public test::FakeDesktopTest {
 protected:
  // A window made the one the user works in; on the screen it shows the desktop's pattern where
  // it lies.
  platform::WindowId Foreground(const QRect& rect) {
    auto& window = fake_->AddWindow(rect);
    // A window reaching outside the desktop gets no pattern here, so the tests with such windows
    // compare sizes and positions, not pixels.
    if (fake_->desktop.rect().contains(rect)) window.picture = test::DesktopPattern(rect);
    fake_->foreground = window.id;
    return window.id;
  }

  test::QuietGrabber grabber_;
};

TEST_F(WindowCaptureTest, TakesTheForegroundWindowWithItsMargin) {
  Foreground(QRect(100, 100, 200, 150));
  QPoint topLeft;
  // The margin is 10 across and 0 down, so the window at (100, 100), 200 wide, is grabbed from
  // (90, 100) at 220 wide with its height unchanged.
  const auto bitmap = GrabForegroundWindow(grabber_, 10, 0, topLeft);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(topLeft, QPoint(90, 100));
  EXPECT_EQ(test::BitmapMismatch(*bitmap, test::DesktopPattern(QRect(90, 100, 220, 150))), "");
}

TEST_F(WindowCaptureTest, AMaximisedWindowLosesWhatLiesBeyondTheScreen) {
  const QRect screen = fake_->desktop.rect();
  fake_->Find(Foreground(screen.adjusted(-5, -5, 5, 5)))->maximised = true;
  // Margins of 10 are asked for, yet the result is exactly the screen: neither they nor the 5
  // pixels of frame on each side remain.
  EXPECT_EQ(GetForegroundWindowRect(10, 10), screen);
}

// A 9000 x 9000 window (or a rectangle of that size) is cut to the screen before any pixel
// memory is taken, in every grab that takes its rectangle from outside.
TEST_F(WindowCaptureTest, AWindowLargerThanTheScreenIsCutToIt) {
  const QRect screen = fake_->desktop.rect();
  Foreground(QRect(-50, -40, 9000, 9000));
  // Starts at a value the grab can't leave by chance: (0, 0) afterwards shows that the corner was
  // written. It is set again before GrabWindowAt for the same reason.
  QPoint topLeft(-1, -1);
  auto bitmap = GrabForegroundWindow(grabber_, 10, 10, topLeft);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), screen.size());
  EXPECT_EQ(topLeft, QPoint(0, 0));

  TFormFakeBackground background;
  const auto png = GrabForegroundWindowWithAlpha(grabber_, background, topLeft);
  ASSERT_TRUE(png);
  EXPECT_EQ(QSize(png->Width(), png->Height()), screen.size());

  topLeft = QPoint(-1, -1);
  bitmap = GrabWindowAt(QPoint(100, 100), topLeft);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), screen.size());
  EXPECT_EQ(topLeft, QPoint(0, 0));

  QRect rect(screen.width() - 100, 20, 9000, 9000);
  bitmap = grabber_.CaptureRect(rect);
  // CaptureRect changes the caller's rectangle to the part really taken: starting 100 pixels
  // before the right edge, a width of 9000 becomes 100.
  EXPECT_EQ(rect, QRect(screen.width() - 100, 20, 100, screen.height() - 20));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Width(), 100);
}

TEST_F(WindowCaptureTest, NoForegroundWindowGivesNothing) {
  QPoint topLeft;
  EXPECT_FALSE(GrabForegroundWindow(grabber_, 0, 0, topLeft));
  TFormFakeBackground background;
  EXPECT_FALSE(GrabForegroundWindowWithAlpha(grabber_, background, topLeft));
  // An id that belongs to no window must end like having no foreground window at all, with an
  // empty result.
  fake_->foreground = 0x7ffffff0;  // gone meanwhile
  EXPECT_FALSE(GrabForegroundWindow(grabber_, 0, 0, topLeft));
  EXPECT_FALSE(background.isVisible());
}

// The background form is stacked directly below the window, white and then black, and the
// window's pixels over both give the alpha.
TEST_F(WindowCaptureTest, AlphaChannelGivesATransparentMarginAroundTheOpaqueWindow) {
  const QRect window(200, 150, 160, 100);
  // It also overlaps the window's top left corner by 10 x 10 pixels, where its green must win over
  // the pattern.
  Foreground(window);
  // A window above it covers part of the margin: it is in the grabs too, as opaque.
  fake_->AddWindow(QRect(150, 100, 60, 60)).colour = 0xFF00FF00;
  TFormFakeBackground background;
  QPoint topLeft;
  const auto picture = GrabForegroundWindowWithAlpha(grabber_, background, topLeft);
  ASSERT_TRUE(picture);
  EXPECT_FALSE(background.isVisible());
  const QRect padded = window.adjusted(-kAlphaMargin, -kAlphaMargin, kAlphaMargin, kAlphaMargin);
  EXPECT_EQ(topLeft, padded.topLeft());
  ASSERT_EQ(picture->Width(), padded.width());
  ASSERT_EQ(picture->Height(), padded.height());
  // Holds the first wrong pixel and ends both loops, so a failure gives one position rather than
  // thousands of messages.
  std::string fault;
  for (int y = 0; y < padded.height() && fault.empty(); ++y)
    for (int x = 0; x < padded.width() && fault.empty(); ++x) {
      const QPoint at = padded.topLeft() + QPoint(x, y);
      const std::uint8_t* bgr = picture->Scanline(y) + x * 3;
      const QRgb colour = qRgb(bgr[2], bgr[1], bgr[0]);
      const bool above = QRect(150, 100, 60, 60).contains(at);
      const bool inside = above || window.contains(at);
      // The margin shows the background in both grabs, so it comes out white with alpha 0; the two
      // windows keep their own colours with alpha 255.
      const QRgb wanted = above ? 0xFF00FF00 : inside ? test::DesktopPatternAt(at) : 0xFFFFFFFF;
      if (colour != wanted || picture->AlphaScanline(y)[x] != (inside ? 255 : 0))
        fault = "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(fault, "");
}

}  // namespace
}  // namespace ravelo
