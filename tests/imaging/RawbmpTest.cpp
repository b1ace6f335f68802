#include "imaging/Rawbmp.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include <QPainter>

namespace ravelo {
namespace {

using Pixel = std::array<int, 3>;

Pixel At(const TRawRGB& bmp, int x, int y) {
  const std::uint8_t* p = bmp.Rows()[y] + 3 * x;
  return {p[0], p[1], p[2]};
}

void Put(TRawBMP& bmp, int x, int y, Pixel c) {
  std::uint8_t* p = bmp.Rows()[y] + 3 * x;
  p[0] = c[0], p[1] = c[1], p[2] = c[2];
}

// Every pixel names its own row-table position: blue = x, green = y, red = 100.
void FillCoordinates(TRawBMP& bmp, int w, int h) {
  bmp.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(bmp, x, y, {x, y, 100});
}

Pixel Coord(int x, int y) { return {x, y, 100}; }

TEST(TRawBMP, GeometryFollowsWidth) {
  const std::tuple<int, int, int> cases[] = {{1, 4, 1}, {2, 8, 2}, {3, 12, 3}, {4, 12, 0}, {5, 16, 1}};
  for (auto [width, rowInc, gap] : cases) {
    TRawBMP bmp;
    bmp.SetSize(width, 3);
    EXPECT_EQ(bmp.RowInc(), rowInc) << width;
    EXPECT_EQ(bmp.Gap(), gap) << width;
    EXPECT_EQ(bmp.Size(), std::size_t(rowInc) * 3);
  }
}

TEST(TRawBMP, RowZeroIsTheBottomOfTopDownMemory) {
  TRawBMP bmp;
  bmp.SetSize(2, 3);
  EXPECT_EQ(bmp.Rows()[0], bmp.Bits() + 2 * bmp.RowInc());
  EXPECT_EQ(bmp.Rows()[2], bmp.Bits());
  // Painting through the memory image lands in the same pixels: the top row is red.
  {
    QImage image = bmp.MemoryImage();
    QPainter painter(&image);
    painter.fillRect(0, 0, 2, 1, QColor(255, 0, 0));
  }
  EXPECT_EQ(At(bmp, 1, 2), (Pixel{0, 0, 255}));
  EXPECT_EQ(At(bmp, 1, 0), (Pixel{0, 0, 0}));
}

TEST(TRawBMP, SetSizeKeepsPixelsOnlyForTheSameSize) {
  TRawBMP bmp;
  bmp.SetSize(4, 4);
  Put(bmp, 1, 1, {9, 9, 9});
  bmp.SetSize(4, 4);
  EXPECT_EQ(At(bmp, 1, 1), (Pixel{9, 9, 9}));
  bmp.SetSize(5, 4);
  EXPECT_EQ(At(bmp, 1, 1), (Pixel{0, 0, 0}));
  EXPECT_THROW(bmp.SetSize(-1, 4), std::invalid_argument);
  EXPECT_EQ(bmp.Width(), 5);
}

TEST(TRawBMP, CopyRectClipsBothBitmaps) {
  struct Case {
    int x, y, w, h, sx, sy;
    int copiedFromX, copiedFromY;  // source of destination pixel (0, 0), or -1 for none
  };
  const Case cases[] = {
      {0, 0, 2, 2, 1, 1, 1, 1},      // plain
      {-1, 0, 3, 2, 1, 1, 2, 1},     // negative x trims and shifts the source start
      {0, -2, 2, 4, 0, 0, 0, 2},     // negative y likewise
      {1, 0, 2, 2, -1, 0, -1, -1},   // negative sx moves the target right: (0, 0) untouched
      {0, 0, 2, 2, 5, 0, -1, -1},    // block right of the source copies nothing
      {0, 0, 2, 2, 0, 4, -1, -1},    // block above the source copies nothing
  };
  for (const Case& c : cases) {
    TRawBMP src, dst;
    FillCoordinates(src, 5, 4);
    dst.SetSize(3, 3);
    src.CopyRect(dst, c.x, c.y, c.w, c.h, c.sx, c.sy);
    const Pixel expected = c.copiedFromX < 0 ? Pixel{0, 0, 0} : Coord(c.copiedFromX, c.copiedFromY);
    EXPECT_EQ(At(dst, 0, 0), expected) << c.x << "," << c.y << "," << c.sx << "," << c.sy;
  }
}

TEST(TRawBMP, CopyRectOntoItselfWithOverlap) {
  TRawBMP bmp;
  FillCoordinates(bmp, 6, 6);
  bmp.CopyRect(bmp, 1, 1, 4, 4, 0, 0);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(At(bmp, x, y), Coord(x - 1, y - 1));
  EXPECT_EQ(At(bmp, 5, 5), Coord(5, 5));
}

TEST(TRawBMP, ResizeNearestNeighbour) {
  TRawBMP src, up, down, mixed;
  FillCoordinates(src, 2, 2);
  up.SetSize(4, 4);
  src.Resize(up);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(up, x, y), Coord(x / 2, y / 2));

  FillCoordinates(src, 4, 4);
  down.SetSize(2, 2);
  src.Resize(down);
  EXPECT_EQ(At(down, 0, 0), Coord(0, 0));
  EXPECT_EQ(At(down, 1, 0), Coord(2, 0));
  EXPECT_EQ(At(down, 0, 1), Coord(0, 2));
  EXPECT_EQ(At(down, 1, 1), Coord(2, 2));

  // Wider and lower: the fixed-point path, columns 0, 0.5, 1 ... of the source.
  mixed.SetSize(8, 2);
  src.Resize(mixed);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(mixed, x, 1), Coord(x / 2, 2));
}

TEST(TRawBMP, ResizeOfHugeTargetsKeepsIndexesInRange) {
  // 65535 columns make 32-bit products of the fixed-point steps overflow.
  TRawBMP src, dst;
  FillCoordinates(src, 200, 2);
  Put(src, 199, 0, {1, 2, 3});
  dst.SetSize(65535, 1);
  src.Resize(dst);
  EXPECT_EQ(At(dst, 65534, 0), (Pixel{1, 2, 3}));
  dst.SetSize(3, 1);
  src.SmoothResize(dst);
  FillCoordinates(src, 65535, 1);
  src.SmoothResize(dst);
  EXPECT_EQ(At(dst, 2, 0)[2], 100);
}

TEST(TRawBMP, SmoothResizeWeights) {
  TRawBMP src, dst;
  src.SetSize(2, 1);
  Put(src, 0, 0, {0, 0, 0});
  Put(src, 1, 0, {200, 100, 40});
  dst.SetSize(4, 1);
  src.SmoothResize(dst);
  // Step 8192: the right pixel weighs 0, 1/4, 1/2, 3/4.
  EXPECT_EQ(At(dst, 0, 0), (Pixel{0, 0, 0}));
  EXPECT_EQ(At(dst, 1, 0), (Pixel{50, 25, 10}));
  EXPECT_EQ(At(dst, 2, 0), (Pixel{100, 50, 20}));
  EXPECT_EQ(At(dst, 3, 0), (Pixel{150, 75, 30}));

  // A one-pixel-wide source is resized by nearest neighbour.
  TRawBMP narrow, tall;
  FillCoordinates(narrow, 1, 2);
  tall.SetSize(2, 4);
  narrow.SmoothResize(tall);
  EXPECT_EQ(At(tall, 1, 3), Coord(0, 1));
}

TEST(TRawBMP, TileRepeatsOverTheWholeTarget) {
  TRawBMP src, dst;
  FillCoordinates(src, 3, 2);
  dst.SetSize(10, 5);
  src.Tile(dst);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(dst, x, y), Coord(x % 3, y % 2)) << x << "," << y;
}

class DrawTarget {
 public:
  // A white 8 x 8 image on which draw paints.
  template <typename F>
  explicit DrawTarget(F draw) : image_(8, 8, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    QPainter painter(&image_);
    draw(painter);
  }
  // The source coordinates a target pixel shows (blue = x, green = y), or -1 for white.
  std::pair<int, int> Shows(int x, int y) const {
    const QRgb c = image_.pixel(x, y);
    if (c == qRgb(255, 255, 255)) return {-1, -1};
    return {qBlue(c), qGreen(c)};
  }

 private:
  QImage image_;
};

TEST(TRawBMP, DrawingUsesRowTableSourceCoordinates) {
  TRawBMP bmp;
  FillCoordinates(bmp, 4, 3);
  const DrawTarget t([&](QPainter& painter) {
    bmp.Draw(painter, 0, 0);
    // The 2 x 1 block whose lower-left pixel is (1, 2), the top row, drawn at (5, 5).
    bmp.DrawRect(painter, 5, 5, 2, 1, 1, 2);
  });
  EXPECT_EQ(t.Shows(0, 0), std::make_pair(0, 2));  // top-left shows the top row
  EXPECT_EQ(t.Shows(3, 2), std::make_pair(3, 0));
  EXPECT_EQ(t.Shows(5, 5), std::make_pair(1, 2));
  EXPECT_EQ(t.Shows(6, 5), std::make_pair(2, 2));
  EXPECT_EQ(t.Shows(7, 5), std::make_pair(-1, -1));

  const DrawTarget s([&](QPainter& painter) { bmp.Stretch(painter, 0, 0, 8, 6); });
  EXPECT_EQ(s.Shows(7, 5), std::make_pair(3, 0));
  EXPECT_EQ(s.Shows(0, 0), std::make_pair(0, 2));
}

TEST(TRawBMP, TileDrawRepeatsFromTheTopLeftCorner) {
  TRawBMP bmp;
  FillCoordinates(bmp, 3, 2);
  const DrawTarget t([&](QPainter& painter) { bmp.TileDraw(painter, 1, 1, 7, 5); });
  EXPECT_EQ(t.Shows(0, 0), std::make_pair(-1, -1));
  EXPECT_EQ(t.Shows(1, 1), std::make_pair(0, 1));
  EXPECT_EQ(t.Shows(4, 3), std::make_pair(0, 1));
  EXPECT_EQ(t.Shows(7, 5), std::make_pair(0, 1));
  EXPECT_EQ(t.Shows(7, 6), std::make_pair(-1, -1));

  // A rectangle smaller than the bitmap shows only its top-left corner.
  const DrawTarget small([&](QPainter& painter) { bmp.TileDraw(painter, 0, 0, 2, 1); });
  EXPECT_EQ(small.Shows(1, 0), std::make_pair(1, 1));
  EXPECT_EQ(small.Shows(2, 0), std::make_pair(-1, -1));
  EXPECT_EQ(small.Shows(0, 1), std::make_pair(-1, -1));
}

TEST(TRawBMP, CopyFromImageKeepsRowOrder) {
  QImage image(2, 2, QImage::Format_ARGB32);
  image.fill(qRgb(0, 0, 255));
  image.setPixel(0, 0, qRgb(10, 20, 30));
  TRawBMP bmp;
  bmp.CopyFromImage(image);
  EXPECT_EQ(At(bmp, 0, 1), (Pixel{30, 20, 10}));
  EXPECT_EQ(At(bmp, 0, 0), (Pixel{255, 0, 0}));
}

}  // namespace
}  // namespace ravelo
