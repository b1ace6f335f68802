#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>

namespace ravelo::platform {

// A caller's 24-bit pixel memory: rows top-down, bytes B, G, R per pixel, `stride` bytes from
// one row to the next (at least 3 * width). The imaging bitmaps hand out their own memory so,
// and a grab writes straight into it.
struct Bgr24Target {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Reads pixels of the whole screen (the root window, all monitors together).
class ScreenSource {
 public:
  virtual ~ScreenSource() = default;

  // The screen's size in pixels; empty when no screen can be read.
  virtual QSize ScreenSize() = 0;

  // Copies the screen rectangle that starts at `origin` and has the target's size into the
  // target. The part of the rectangle that lies off the screen is filled black. An empty target
  // returns true without asking the server. A target without memory or with rows shorter than
  // 3 * width is refused untouched (false). False also when the screen cannot be read (no
  // display, a visual other than TrueColor or DirectColor, an X error); the target is then
  // black.
  virtual bool Grab(QPoint origin, const Bgr24Target& target) = 0;

  // The colour of one screen pixel as 0x00BBGGRR; nullopt off the screen or on failure.
  virtual std::optional<std::uint32_t> PixelAt(QPoint point) = 0;
};

// Over the shared connection. Grabs go through MIT-SHM when allowed and the server offers it
// to us (it refuses remote clients), else through plain GetImage. One instance keeps its
// shared-memory segment between grabs: use it from one thread at a time.
std::unique_ptr<ScreenSource> CreateX11ScreenSource(bool allowShm = true);

}  // namespace ravelo::platform
