#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>

class QPainter;

// The base of the fast bitmaps: geometry, the row table and the ten operations every fast
// bitmap offers, plus the clamping routines the pixel code shares.
//
// Pixel memory is held top-down (the first memory row is the top of the picture), so that a
// QImage can wrap it for drawing, while the row table counts from the bottom: Rows()[0] is
// the bottom scan line and Rows()[Height() - 1] the top one. Every pixel routine indexes rows
// through Rows(), so a row index always counts from the bottom of the picture.
namespace ravelo {

// 255 when value > 255, 0 when value < 0, else value.
std::uint8_t ClampByte(int value);
// high when value > high, else low when value < low, else value.
int ClampRange(int value, int low, int high);

// Most pixels a picture read from a file may have (16384 x 16384): files are untrusted, and
// their headers are checked against this before anything is allocated.
constexpr std::int64_t kMaxFilePixels = std::int64_t{1} << 28;

// Zero-filled pixel memory of a fixed size. Large blocks come from the system's zero pages,
// so a big bitmap costs nothing until it is written. Allocation failure throws bad_alloc.
class TPixelMemory {
 public:
  TPixelMemory() = default;
  explicit TPixelMemory(std::size_t size);
  ~TPixelMemory();
  TPixelMemory(TPixelMemory&& other) noexcept;
  TPixelMemory& operator=(TPixelMemory&& other) noexcept;
  TPixelMemory(const TPixelMemory&) = delete;
  TPixelMemory& operator=(const TPixelMemory&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Writes the rows of any image as 24-bit samples (blue, green, red; alpha dropped), row y at
// bits + y * stride. The rows are converted in bands side by side, so that a large picture takes
// neither a second copy of itself nor long past a stop request.
void CopyImageAsBgr(const QImage& image, std::uint8_t* bits, std::size_t stride);

class TRawRGB {
 public:
  virtual ~TRawRGB() = default;
  TRawRGB(const TRawRGB&) = delete;
  TRawRGB& operator=(const TRawRGB&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row stride in bytes: the row's pixel bytes rounded up to a multiple of 4.
  int RowInc() const { return rowInc_; }
  // Padding bytes at the end of each row.
  int Gap() const { return gap_; }
  // Bytes of pixel data: RowInc() * Height().
  std::size_t Size() const { return size_; }
  // Bytes per pixel: 3 (blue, green, red) or 1 (a palette index).
  int PixelBytes() const { return pixelBytes_; }
  // The row table: entry i is row i counted from the bottom. Null while the bitmap is empty.
  std::uint8_t* const* Rows() const { return rows_.empty() ? nullptr : rows_.data(); }
  // The first byte of the pixel memory, which is the top row of the picture; rows follow
  // downward, RowInc() bytes apart.
  std::uint8_t* Bits() const { return memory_.Data(); }

  // Gives the bitmap a new size with fresh, zeroed pixels; the same size keeps the pixels.
  // A negative size throws invalid_argument; a size that cannot be held throws bad_alloc.
  virtual void SetSize(int width, int height);

  // Drawing onto a painter: rectangles in the target are the painter's own coordinates;
  // source rectangles (sx, sy, sw, sh) are row-table coordinates of this bitmap, sy counting
  // from the bottom and the block extending upward from it.
  // The whole bitmap at (x, y), 1:1.
  virtual void Draw(QPainter& dc, int x, int y) const;
  // The whole bitmap into (x, y, w, h), nearest-neighbour.
  virtual void Stretch(QPainter& dc, int x, int y, int w, int h) const;
  // The w x h block at (sx, sy) to (x, y), 1:1.
  virtual void DrawRect(QPainter& dc, int x, int y, int w, int h, int sx, int sy) const;
  // The block (sx, sy, sw, sh) into (x, y, w, h), nearest-neighbour.
  virtual void StretchRect(QPainter& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
  // Repeats the bitmap over (x, y, w, h), its top-left corner at (x, y).
  virtual void TileDraw(QPainter& dc, int x, int y, int w, int h) const;

  // Scaling and copying onto another bitmap of the same pixel size (a bitmap of another
  // pixel size is left alone).
  // Nearest-neighbour scaling of the whole bitmap onto the whole of dst.
  virtual void Resize(TRawRGB& dst) const;
  // Bilinear scaling (15-bit weights) of the whole bitmap onto the whole of dst.
  virtual void SmoothResize(TRawRGB& dst) const;
  // Copies the w x h block whose lower-left pixel is (sx, sy) to (x, y) of dst, clipped to
  // both; dst may be this bitmap.
  virtual void CopyRect(TRawRGB& dst, int x, int y, int w, int h, int sx, int sy) const;
  // Repeats this bitmap over the whole of dst from its row 0, column 0.
  virtual void Tile(TRawRGB& dst) const;

  // A QImage over this bitmap's own memory (no copy), valid until the next SetSize: painting
  // on it paints on the bitmap. A null image while the bitmap is empty.
  virtual QImage MemoryImage() const = 0;

 protected:
  explicit TRawRGB(int pixelBytes) : pixelBytes_(pixelBytes) {}

 private:
  bool SamePixelSize(const TRawRGB& dst) const;

  int pixelBytes_;
  int width_ = 0;
  int height_ = 0;
  int rowInc_ = 0;
  int gap_ = 0;
  std::size_t size_ = 0;
  TPixelMemory memory_;
  std::vector<std::uint8_t*> rows_;
};

}  // namespace ravelo
