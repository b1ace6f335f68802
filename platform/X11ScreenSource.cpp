#include "platform/ScreenSource.h"

// Xlib defines Bool, Status and None: Qt comes first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

#include "platform/X11Display.h"

namespace ravelo::platform {
namespace {

// One colour field of a TrueColor pixel: where it sits and how wide it is.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(unsigned long mask)
      : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}
  bool IsByte() const { return bits == 8 && shift % 8 == 0; }
  std::uint8_t Of(unsigned long pixel) const {
    if (bits == 0) return 0;
    const unsigned long field = (pixel >> shift) & ((1ul << bits) - 1);
    if (bits >= 8) return static_cast<std::uint8_t>(field >> (bits - 8));
    const unsigned long max = (1ul << bits) - 1;
    return static_cast<std::uint8_t>((field * 255 + max / 2) / max);
  }
};

// Writes the image's pixels to B, G, R rows. Whole-byte channels of 24 and 32-bit little-endian
// images (every common visual) are read directly; anything else pixel by pixel.
void ConvertToBgr24(XImage* image, std::uint8_t* dst, int dstStride) {
  const Channel red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
  const int width = image->width, height = image->height;
  const int bytesPerPixel = image->bits_per_pixel / 8;
  const bool direct = image->byte_order == LSBFirst && (bytesPerPixel == 4 || bytesPerPixel == 3) &&
                      image->bits_per_pixel % 8 == 0 && red.IsByte() && green.IsByte() &&
                      blue.IsByte();
  if (direct) {
    const int r = red.shift / 8, g = green.shift / 8, b = blue.shift / 8;
    for (int y = 0; y < height; ++y) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(image->data) +
                       static_cast<std::size_t>(y) * image->bytes_per_line;
      std::uint8_t* out = dst + static_cast<std::size_t>(y) * dstStride;
      if (bytesPerPixel == 4 && b == 0 && g == 1 && r == 2) {
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
      } else {
        for (int x = 0; x < width; ++x, in += bytesPerPixel, out += 3) {
          out[0] = in[b];
          out[1] = in[g];
          out[2] = in[r];
        }
      }
    }
    return;
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = dst + static_cast<std::size_t>(y) * dstStride;
    for (int x = 0; x < width; ++x, out += 3) {
      const unsigned long pixel = XGetPixel(image, x, y);
      out[0] = blue.Of(pixel);
      out[1] = green.Of(pixel);
      out[2] = red.Of(pixel);
    }
  }
}

void FillBlack(const Bgr24Target& target) {
  for (int y = 0; y < target.height; ++y)
    std::memset(target.bits + static_cast<std::size_t>(y) * target.stride, 0,
                static_cast<std::size_t>(target.width) * 3);
}

class X11ScreenSource : public ScreenSource {
 public:
  explicit X11ScreenSource(bool allowShm) : display_(SharedDisplay()), allowShm_(allowShm) {}
  ~X11ScreenSource() override { ReleaseSegment(); }

  QSize ScreenSize() override {
    if (!display_) return {};
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height,
                      &border, &depth))
      return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
  }

  bool Grab(QPoint origin, const Bgr24Target& target) override {
    if (target.width <= 0 || target.height <= 0) return true;
    if (!target.bits || target.stride < target.width * 3) return false;
    const QRect wanted(origin, QSize(target.width, target.height));
    const QRect visible = wanted & QRect(QPoint(0, 0), ScreenSize());
    if (visible != wanted) FillBlack(target);
    if (visible.isEmpty()) return display_ != nullptr;
    if (!TrueColorScreen()) {
      FillBlack(target);
      return false;
    }
    std::uint8_t* dst = target.bits +
                        static_cast<std::size_t>(visible.y() - origin.y()) * target.stride +
                        static_cast<std::size_t>(visible.x() - origin.x()) * 3;
    const bool done = (ShmUsable() && GrabShm(visible, dst, target.stride)) ||
                      GrabPlain(visible, dst, target.stride);
    if (!done) FillBlack(target);
    return done;
  }

  std::optional<std::uint32_t> PixelAt(QPoint point) override {
    std::uint8_t bgr[3] = {};
    if (!QRect(QPoint(0, 0), ScreenSize()).contains(point) || !TrueColorScreen() ||
        !GrabPlain(QRect(point, QSize(1, 1)), bgr, 3))
      return std::nullopt;
    return bgr[2] | (bgr[1] << 8) | (static_cast<std::uint32_t>(bgr[0]) << 16);
  }

 private:
  bool TrueColorScreen() const {
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    return visual->c_class == TrueColor || visual->c_class == DirectColor;
  }

  bool GrabPlain(const QRect& area, std::uint8_t* dst, int stride) {
    X11ErrorTrap trap(display_);
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x(), area.y(),
                              static_cast<unsigned>(area.width()),
                              static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    const bool failed = trap.Failed() || !image;
    if (!failed) ConvertToBgr24(image, dst, stride);
    if (image) XDestroyImage(image);
    return !failed;
  }

  bool ShmUsable() {
    if (!allowShm_ || shmRefused_) return false;
    if (!shmChecked_) {
      shmChecked_ = true;
      shmRefused_ = !XShmQueryExtension(display_);
    }
    return !shmRefused_;
  }

  bool GrabShm(const QRect& area, std::uint8_t* dst, int stride) {
    const int screen = DefaultScreen(display_);
    XImage* image = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                    static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap,
                                    nullptr, &segment_, static_cast<unsigned>(area.width()),
                                    static_cast<unsigned>(area.height()));
    if (!image) return false;
    bool done = false;
    if (EnsureSegment(static_cast<std::size_t>(image->bytes_per_line) * image->height)) {
      image->data = segment_.shmaddr;
      X11ErrorTrap trap(display_);
      const bool got =
          XShmGetImage(display_, DefaultRootWindow(display_), image, area.x(), area.y(), AllPlanes);
      done = !trap.Failed() && got;
      if (done) ConvertToBgr24(image, dst, stride);
      image->data = nullptr;
    }
    XDestroyImage(image);
    return done;
  }

  // A segment of at least `bytes`, attached to the server. The segment is marked for removal as
  // soon as both sides hold it, so that nothing is left behind when the process ends.
  bool EnsureSegment(std::size_t bytes) {
    if (segmentSize_ >= bytes) return true;
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    segment_.shmid = id;
    segment_.shmaddr = static_cast<char*>(address);
    segment_.readOnly = False;
    X11ErrorTrap trap(display_);
    const bool attached = XShmAttach(display_, &segment_) && !trap.Failed();
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      // A server that cannot reach our memory (a remote one) refuses every later segment too.
      shmdt(address);
      segment_ = {};
      shmRefused_ = true;
      return false;
    }
    segmentSize_ = bytes;
    return true;
  }

  void ReleaseSegment() {
    if (!segmentSize_) return;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    segment_ = {};
    segmentSize_ = 0;
  }

  Display* display_;
  bool allowShm_;
  bool shmChecked_ = false;
  bool shmRefused_ = false;
  XShmSegmentInfo segment_{};
  std::size_t segmentSize_ = 0;
};

}  // namespace

std::unique_ptr<ScreenSource> CreateX11ScreenSource(bool allowShm) {
  return std::make_unique<X11ScreenSource>(allowShm);
}

}  // namespace ravelo::platform
