/*
 * Holds the pixels of the fast bitmaps and allocates, draws, scales and copies them. SetSize
 * builds one zeroed block and a table of row pointers that runs against the memory order. Scaling
 * and clipped copying reach pixels through that table, except that a scaling between equal sizes
 * copies the whole block; drawing goes through MemoryImage instead and has to flip row numbers.
 * The destination must already have its size, since neither scaling nor copying allocates it.
 */
#include "imaging/Rawrgb.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <QPainter>

#include "foundation/ThreadPool.h"

namespace ravelo {

std::uint8_t ClampByte(int value) {
  if (value > 255) return 255;
  if (value < 0) return 0;
  return static_cast<std::uint8_t>(value);
}

int ClampRange(int value, int low, int high) {
  if (value > high) return high;
  if (value < low) return low;
  return value;
}

TPixelMemory::TPixelMemory(std::size_t size) : size_(size) {
  if (size == 0) return;
  data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!data_) throw std::bad_alloc();
}

TPixelMemory::~TPixelMemory() { std::free(data_); }

TPixelMemory::TPixelMemory(TPixelMemory&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

// The old block is freed before the new one is taken over, so self-assignment has to be ruled out
// first: it would free the very block it keeps.
TPixelMemory& TPixelMemory::operator=(TPixelMemory&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void CopyImageAsBgr(const QImage& image, std::uint8_t* bits, std::size_t stride) {
  constexpr int kBand = 64;
  const int width = image.width();
  ForRowBands(
      image.height(),
      [&](int first, int last) {
        const QImage bgr = image.copy(0, first, width, last - first).convertToFormat(QImage::Format_BGR888);
        if (bgr.isNull()) throw std::bad_alloc();
        for (int y = first; y < last; ++y)
          std::memcpy(bits + std::size_t(y) * stride, bgr.constScanLine(y - first), std::size_t(width) * 3);
      },
      kBand);
}

void TRawRGB::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("bitmap size must not be negative");
  if (width == width_ && height == height_) return;
  // The row's bits are rounded up to whole 32-bit units: 5 pixels of 3 bytes are 120 bits, (120 +
  // 31) >> 5 gives 4 units, so 16 bytes, of which 1 is gap_. The 64-bit arithmetic lets the check
  // below see a row too long for int.
  const std::int64_t rowInc = ((std::int64_t{width} * pixelBytes_ * 8 + 31) >> 5) << 2;
  if (rowInc > INT_MAX) throw std::bad_alloc();
  const std::int64_t size = rowInc * height;
  // Memory and row table are built in locals, since both can throw; the members change only from
  // the moves on, so a failed call leaves the old bitmap whole.
  TPixelMemory memory(static_cast<std::size_t>(size));
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
  // Row i counts from the bottom; memory runs from the top.
  for (int i = 0; i < height; ++i) rows[i] = memory.Data() + (std::int64_t{height} - 1 - i) * rowInc;
  memory_ = std::move(memory);
  rows_ = std::move(rows);
  width_ = width;
  height_ = height;
  rowInc_ = static_cast<int>(rowInc);
  gap_ = rowInc_ - width * pixelBytes_;
  size_ = static_cast<std::size_t>(size);
}

// Drawing. Row-table source coordinates become top-down image coordinates: the block whose
// lowest row is sy and that is h rows high starts at image row Height - sy - h.

void TRawRGB::Draw(QPainter& dc, int x, int y) const {
  if (width_ == 0 || height_ == 0) return;
  dc.drawImage(QPoint(x, y), MemoryImage());
}

void TRawRGB::Stretch(QPainter& dc, int x, int y, int w, int h) const {
  StretchRect(dc, x, y, w, h, 0, 0, width_, height_);
}

void TRawRGB::DrawRect(QPainter& dc, int x, int y, int w, int h, int sx, int sy) const {
  StretchRect(dc, x, y, w, h, sx, sy, w, h);
}

// In a bitmap 100 high, a block with sy 10 and sh 20 starts at image row 70. The painter is saved
// and restored so that the hint set here does not reach the caller's later drawing.
void TRawRGB::StretchRect(QPainter& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const {
  if (width_ == 0 || height_ == 0 || w == 0 || h == 0 || sw == 0 || sh == 0) return;
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.drawImage(QRectF(x, y, w, h), MemoryImage(), QRectF(sx, height_ - sy - sh, sw, sh));
  dc.restore();
}

void TRawRGB::TileDraw(QPainter& dc, int x, int y, int w, int h) const {
  if (width_ == 0 || height_ == 0) return;
  const QImage image = MemoryImage();
  for (int ty = 0; ty < h; ty += height_) {
    // The last tile in each direction is cut to what remains: a width of 25 takes tiles of 10, 10
    // and 5 from a bitmap 10 wide.
    const int th = std::min(height_, h - ty);
    for (int tx = 0; tx < w; tx += width_) {
      const int tw = std::min(width_, w - tx);
      dc.drawImage(QPoint(x + tx, y + ty), image, QRect(0, 0, tw, th));
    }
  }
}

bool TRawRGB::SamePixelSize(const TRawRGB& dst) const { return dst.pixelBytes_ == pixelBytes_; }

namespace {

// Nearest-neighbour enlargement in both directions: each source pixel fills a block of
// rx x ry destination pixels; later blocks overwrite the overlap of earlier ones.
template <int N>
void EnlargeRows(const TRawRGB& src, TRawRGB& dst, float xs, float ys) {
  // Adding a half before rounding keeps a block from being narrower than the scale, which would
  // leave gaps: 2.3 gives 3. Exact halves round to even in the default mode, so 2 stays 2 while 3
  // gives 4, the extra column being overwritten by the next block or cut at the edge.
  const int rx = static_cast<int>(std::nearbyint(xs + 0.5f));
  const int ry = static_cast<int>(std::nearbyint(ys + 0.5f));
  const int dw = dst.Width(), dh = dst.Height();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(dw) * N);
  for (int i = 0; i < src.Height(); ++i) {
    const std::int64_t y0 = static_cast<std::int64_t>(double{ys} * i);
    const std::uint8_t* row = src.Rows()[i];
    for (int j = 0; j < src.Width(); ++j) {
      const std::int64_t x0 = static_cast<std::int64_t>(double{xs} * j);
      const std::int64_t x1 = std::min<std::int64_t>(x0 + rx, dw);
      for (std::int64_t x = x0; x < x1; ++x) std::memcpy(&buffer[x * N], row + j * N, N);
    }
    const std::int64_t y1 = std::min<std::int64_t>(y0 + ry, dh);
    for (std::int64_t y = y0; y < y1; ++y) std::memcpy(dst.Rows()[y], buffer.data(), buffer.size());
  }
}

// Nearest-neighbour in 16.16 fixed point, for shrinking in at least one direction.
template <int N>
void SampleRows(const TRawRGB& src, TRawRGB& dst) {
  // The step is rounded down, so the last position stays below the source size: 5 columns onto 2
  // give a step of 2.5 and read columns 0 and 2.
  const std::uint64_t stepx = (std::uint64_t(src.Width()) << 16) / dst.Width();
  const std::uint64_t stepy = (std::uint64_t(src.Height()) << 16) / dst.Height();
  std::uint64_t accy = 0;
  for (int i = 0; i < dst.Height(); ++i, accy += stepy) {
    const std::uint8_t* row = src.Rows()[accy >> 16];
    std::uint8_t* out = dst.Rows()[i];
    std::uint64_t accx = 0;
    for (int k = 0; k < dst.Width(); ++k, accx += stepx, out += N) {
      const std::uint8_t* p = row + (accx >> 16) * N;
      for (int c = 0; c < N; ++c) out[c] = p[c];
    }
  }
}

// Row i of dst, from the source rows at accy (in 1/32768 of a row) and the column step stepx.
template <int N>
void BilinearRow(const TRawRGB& src, TRawRGB& dst, int i, std::uint64_t accy, std::uint64_t stepx) {
  // The whole part of accy picks the rows to blend, and its low 15 bits weigh row r + 1. A bitmap
  // one row high has no second row and blends with itself.
  const std::uint64_t r = accy >> 15;
  const std::uint8_t* rowA = src.Rows()[r];
  const std::uint8_t* rowB = src.Height() > 1 ? src.Rows()[r + 1] : rowA;
  const std::uint32_t fy = accy & 0x7FFF;
  const std::uint32_t gy = 32768 - fy;
  std::uint8_t* out = dst.Rows()[i];
  std::uint64_t accx = 0;
  for (int k = 0; k < dst.Width(); ++k, accx += stepx, out += N) {
    const std::uint64_t c = (accx >> 15) * N;
    const std::uint32_t fx = accx & 0x7FFF;
    // Splitting by subtraction makes wA + wB exactly gy and wC + wD exactly fy. The four weights
    // thus add up to 32768, and equal source pixels come out unchanged.
    const std::uint32_t wB = (fx * gy) >> 15;
    const std::uint32_t wA = gy - wB;
    const std::uint32_t wD = (fx * fy) >> 15;
    const std::uint32_t wC = fy - wD;
    for (int ch = 0; ch < N; ++ch)
      out[ch] = static_cast<std::uint8_t>(
          (rowA[c + ch] * wA + rowA[c + N + ch] * wB + rowB[c + ch] * wC + rowB[c + N + ch] * wD) >> 15);
  }
}

// The rows side by side in bands, each from its own source rows.
template <int N>
void BilinearRows(const TRawRGB& src, TRawRGB& dst) {
  // Using the size less 1 keeps the neighbouring column and row inside the source: 3 columns onto
  // 4 are read at 0, 0.5, 1 and 1.5.
  const std::uint64_t stepx = (std::uint64_t(src.Width() - 1) << 15) / dst.Width();
  const std::uint64_t stepy = (std::uint64_t(src.Height() - 1) << 15) / dst.Height();
  ForRowBands(dst.Height(), [&](int first, int last) {
    for (int i = first; i < last; ++i) BilinearRow<N>(src, dst, i, std::uint64_t(i) * stepy, stepx);
  });
}

// Equal width, height and pixel size mean equal strides, so the block can go across in one copy,
// padding included. The callers have compared the pixel size before.
bool CopySameSize(const TRawRGB& src, TRawRGB& dst) {
  if (dst.Width() != src.Width() || dst.Height() != src.Height()) return false;
  std::memcpy(dst.Bits(), src.Bits(), src.Size());
  return true;
}

}  // namespace

void TRawRGB::Resize(TRawRGB& dst) const {
  if (dst.Width() == 0 || dst.Height() == 0 || width_ == 0 || height_ == 0 || !SamePixelSize(dst)) return;
  if (CopySameSize(*this, dst)) return;
  const float xs = static_cast<float>(dst.Width()) / static_cast<float>(width_);
  const float ys = static_cast<float>(dst.Height()) / static_cast<float>(height_);
  const bool enlarge = xs >= 1 && ys >= 1;
  if (pixelBytes_ == 3)
    enlarge ? EnlargeRows<3>(*this, dst, xs, ys) : SampleRows<3>(*this, dst);
  else
    enlarge ? EnlargeRows<1>(*this, dst, xs, ys) : SampleRows<1>(*this, dst);
}

void TRawRGB::SmoothResize(TRawRGB& dst) const {
  if (dst.Width() < 1 || dst.Height() < 1 || width_ == 0 || height_ == 0 || !SamePixelSize(dst)) return;
  // A single column has no right neighbour, and BilinearRow would read past it; a single row is
  // handled there.
  if (width_ == 1) return Resize(dst);
  if (CopySameSize(*this, dst)) return;
  pixelBytes_ == 3 ? BilinearRows<3>(*this, dst) : BilinearRows<1>(*this, dst);
}

void TRawRGB::CopyRect(TRawRGB& dst, int x, int y, int w, int h, int sx, int sy) const {
  if (!SamePixelSize(dst)) return;
  // Clipping works in 64 bits so that no argument can overflow it.
  std::int64_t X = x, Y = y, W = w, H = h, SX = sx, SY = sy;
  // A negative target start moves the source start along and shortens the block: x -5 with w 20
  // and sx 0 becomes x 0, w 15, sx 5. A negative source start works the other way round.
  if (X < 0) SX -= X, W += X, X = 0;
  if (Y < 0) SY -= Y, H += Y, Y = 0;
  if (SX < 0) X -= SX, W += SX, SX = 0;
  if (SY < 0) Y -= SY, H += SY, SY = 0;
  if (SX > width_ - 1 || SY > height_ - 1) return;
  if (SX + W > width_) W = width_ - SX;
  if (SY + H > height_) H = height_ - SY;
  if (X + W > dst.Width()) W = dst.Width() - X;
  if (Y + H > dst.Height()) H = dst.Height() - Y;
  if (H < 1 || W < 1) return;
  const std::size_t bytes = static_cast<std::size_t>(W) * pixelBytes_;
  auto copyRow = [&](std::int64_t k) {
    std::memmove(dst.Rows()[Y + k] + X * pixelBytes_, rows_[SY + k] + SX * pixelBytes_, bytes);
  };
  // Rows go from the lowest upward, except when a block moves up inside the same bitmap,
  // where that order would copy rows it has already overwritten.
  if (&dst == this && Y > SY)
    for (std::int64_t k = H - 1; k >= 0; --k) copyRow(k);
  else
    for (std::int64_t k = 0; k < H; ++k) copyRow(k);
}

void TRawRGB::Tile(TRawRGB& dst) const {
  if (dst.Width() == 0 || dst.Height() == 0 || width_ == 0 || height_ == 0) return;
  CopyRect(dst, 0, 0, width_, height_, 0, 0);
  // Each step doubles the copied area; clipping trims the last copy to what exists.
  auto clampInt = [](std::int64_t v) { return static_cast<int>(std::min<std::int64_t>(v, INT_MAX)); };
  // n counts the columns that hold the finished pattern, before clipping: for a bitmap 3 wide and
  // a dst of 10, copies go to columns 3 and 6 and the loop ends with n at 12. The rows are doubled
  // afterwards over the full width.
  std::int64_t n = width_;
  for (; n < dst.Width(); n *= 2) dst.CopyRect(dst, clampInt(n), 0, clampInt(2 * n), height_, 0, 0);
  for (std::int64_t m = height_; m < dst.Height(); m *= 2)
    dst.CopyRect(dst, 0, clampInt(m), clampInt(n), clampInt(2 * m), 0, 0);
}

}  // namespace ravelo
