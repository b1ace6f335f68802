/*
 * Copies the cursor now shown, with its size, hot spot, serial and pixels, from the X server into
 * the caller's image through XFixes. Failure is reported before the image is touched.
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "platform/CursorImage.h"
#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

class X11CursorSource : public CursorSource {
 public:
  bool CurrentCursor(CursorImage& image) override {
    Display* display = SharedDisplay();
    if (!display || !HasXFixes(display)) return false;
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) return false;
    image.width = cursor->width;
    image.height = cursor->height;
    image.xHot = cursor->xhot;
    image.yHot = cursor->yhot;
    image.serial = cursor->cursor_serial;
    // XFixes hands out one 32-bit pixel per unsigned long, which is 64 bits wide here.
    const std::size_t n = static_cast<std::size_t>(cursor->width) * cursor->height;
    image.argb.resize(n);
    // The cast keeps the low 32 bits, which hold the pixel; a plain memory copy would interleave
    // the padding.
    for (std::size_t i = 0; i < n; ++i) image.argb[i] = static_cast<std::uint32_t>(cursor->pixels[i]);
    XFree(cursor);
    return true;
  }

 private:
  static bool HasXFixes(Display* display) {
    // Asked once per process; the answer holds for later calls because SharedDisplay returns the
    // same connection each time.
    static const bool present = [display] {
      int event = 0, error = 0;
      return XFixesQueryExtension(display, &event, &error) != 0;
    }();
    return present;
  }
};

}  // namespace

std::unique_ptr<CursorSource> CreateX11CursorSource() { return std::make_unique<X11CursorSource>(); }

}  // namespace ravelo::platform
