/*
 * Captures the foreground window, either as a plain screen grab with padding or as a picture with
 * transparency. Both ways take their rectangle from ForegroundWindow, which pads the window's
 * bounds and clips them to the monitors. For transparency the window is grabbed over white and
 * then over black, and MergeAlpha works out alpha and colour from the pair.
 */
#include "capture/Windowcapture.h"

#include <algorithm>
#include <stdexcept>

#include "capture/Fakebackground.h"
#include "capture/Multimonitor.h"
#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "foundation/ThreadPool.h"
#include "platform/Services.h"

namespace ravelo {
namespace {

constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0x000000;

struct TForeground {
  platform::WindowId Window = 0;
  QRect Rect;
};

std::optional<TForeground> ForegroundWindow(int xPad, int yPad) {
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const platform::WindowId window = windows.ForegroundWindow();
  const auto rect = window ? windows.WindowRect(window) : std::nullopt;
  if (!rect) return std::nullopt;
  const QRect primary = PrimaryScreenRect();  // reads the monitors while the list is empty
  const TMonitorInfo* monitor = MonitorAtPoint(rect->center());
  const QRect screen = monitor ? monitor->Monitor : primary;
  return TForeground{window,
                     ClipToMonitors(PadWindowRect(*rect, windows.IsMaximised(window), xPad, yPad, screen).Rect)};
}

}  // namespace

// The match is exact and case-sensitive; any other text, an empty one included, gives Standard.
TWindowCaptureMode ParseWindowCaptureMode(const std::string& text) {
  if (text == "ExpandArea") return TWindowCaptureMode::ExpandArea;
  if (text == "AlphaChannel") return TWindowCaptureMode::AlphaChannel;
  return TWindowCaptureMode::Standard;
}

// The point returned is the offset from the window's corner to the rectangle's. A maximised window
// gets no padding and is cut to its monitor: one at (-8, -8) on a monitor starting at (0, 0) gives
// the offset (8, 8).
TPaddedRect PadWindowRect(const QRect& window, bool maximised, int xPad, int yPad,
                          const QRect& monitor) {
  if (!maximised)
    return {window.adjusted(-xPad, -yPad, xPad, yPad), QPoint(-xPad, -yPad)};
  const QRect inside = window & monitor;
  if (inside.isEmpty()) return {window, QPoint()};
  return {inside, inside.topLeft() - window.topLeft()};
}

std::optional<QRect> GetForegroundWindowRect(int xPad, int yPad) {
  const auto foreground = ForegroundWindow(xPad, yPad);
  if (!foreground) return std::nullopt;
  return foreground->Rect;
}

std::unique_ptr<TRawBMP> GrabForegroundWindow(TScreenGrabber& grabber, int xPad, int yPad,
                                              QPoint& topLeft) {
  // The delay runs before the window is looked up, so a window brought forward meanwhile is the
  // one captured.
  grabber.WaitDelay();
  const auto rect = GetForegroundWindowRect(xPad, yPad);
  if (!rect) return nullptr;
  topLeft = rect->topLeft();
  return GrabScreenOrThrow(*rect);
}

std::unique_ptr<TPngPicture> GrabForegroundWindowWithAlpha(TScreenGrabber& grabber,
                                                           TFormFakeBackground& background,
                                                           QPoint& topLeft) {
  const auto foreground = ForegroundWindow(kAlphaMargin, kAlphaMargin);
  if (!foreground) return nullptr;
  // Set up before the first ShowBehind, so that the background is hidden on every way out, early
  // return and exception included.
  struct Hide {
    TFormFakeBackground& form;
    ~Hide() { form.hide(); }
  } hide{background};
  // The two grabs keep their memory from one capture to the next: fresh pixel memory costs
  // more than the grab itself.
  static TRawBMP grabs[2];
  const int colours[2] = {kWhite, kBlack};
  for (int i = 0; i < 2; ++i) {
    if (!background.ShowBehind(foreground->Rect, colours[i], foreground->Window)) return nullptr;
    grabber.WaitDelay();
    if (!GrabScreenInto(grabs[i], foreground->Rect)) ScreenUnreadable();
  }
  topLeft = foreground->Rect.topLeft();
  return MergeAlpha(grabs[0], grabs[1]);
}

std::unique_ptr<TPngPicture> MergeAlpha(const TRawBMP& overWhite, const TRawBMP& overBlack) {
  const int width = overWhite.Width(), height = overWhite.Height();
  if (overBlack.Width() != width || overBlack.Height() != height)
    throw std::invalid_argument("MergeAlpha: the two grabs differ in size");
  auto picture = TPngPicture::CreateBlank(6, 8, width, height);
  // Rows in bands on the shared pool: a full-screen window is two million pixels.
  ForRowBands(height, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const std::uint8_t* white = overWhite.Bits() + static_cast<std::size_t>(y) * overWhite.RowInc();
      const std::uint8_t* black = overBlack.Bits() + static_cast<std::size_t>(y) * overBlack.RowInc();
      std::uint8_t* colour = picture->Scanline(y);
      std::uint8_t* alpha = picture->AlphaScanline(y);
      // Over white a channel shows colour * a + 255 * (1 - a), over black just colour * a, so
      // black - white + 255 is 255 * a. One channel is enough, as both backgrounds are grey. With
      // 177 over white and 50 over black, level is 128.
      for (int x = 0; x < width; ++x, white += 3, black += 3, colour += 3) {
        // The fraction times 255; a window that changed between the grabs may leave it
        // outside [0, 255].
        const int level = std::clamp(black[0] - white[0] + 255, 0, 255);
        alpha[x] = static_cast<std::uint8_t>(level);
        // Divides the alpha back out, rounding to nearest: (50 * 255 + 64) / 128 gives 100. Level
        // 0 must not reach the division, and the cap at 255 keeps a mismatched pair from wrapping
        // round in the byte.
        for (int c = 0; c < 3; ++c)
          colour[c] = level == 0 || level == 255
                          ? white[c]
                          : static_cast<std::uint8_t>(std::min(255, (black[c] * 255 + level / 2) / level));
      }
    }
  }, 64);
  return picture;
}

}  // namespace ravelo
