#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ravelo::platform {

// The pointer's current shape: premultiplied ARGB pixels, top row first, with its hot spot.
// The serial names the shape: the same shape keeps its serial.
struct CursorImage {
  int width = 0;
  int height = 0;
  int xHot = 0;
  int yHot = 0;
  unsigned long serial = 0;
  std::vector<std::uint32_t> argb;
};

class CursorSource {
 public:
  virtual ~CursorSource() = default;
  // False when the shape cannot be read (no display, no XFixes).
  virtual bool CurrentCursor(CursorImage& image) = 0;
};

// The X11 implementation over the XFixes extension of the shared connection.
std::unique_ptr<CursorSource> CreateX11CursorSource();

}  // namespace ravelo::platform
