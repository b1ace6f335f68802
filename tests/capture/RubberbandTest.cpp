/*
 * Checks the rubber band's frame and three bitmap helpers against exact coordinates and pixel
 * values. The first tests take the frame as a list of white and red pixels, step the start byte
 * that shifts its pattern, and ask which points its ring region covers. The others order two
 * corners into a rectangle, cut a part out of a bitmap and hand a bitmap over to a QImage. The
 * bitmaps are filled by hand at three bytes a pixel, so each row must be reached through RowInc.
 */
#include "capture/Rubberband.h"

#include <gtest/gtest.h>

#include "capture/Screenpixels.h"

namespace ravelo {
namespace {

std::string Colours(const std::vector<TRubberBand::Pixel>& pixels, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < pixels.size(); ++i) text += pixels[i].white ? 'W' : 'R';
  return text;
}

TEST(TRubberBand, EdgesRepeatFiveWhiteAndThreeRedPixels) {
  // The walk starts at the first corner, so the corners fall at indexes 0, 30, 40 and 70. Index 79
  // is one pixel below the start, which index 0 already holds.
  const auto pixels = TRubberBand::Pixels(QPoint(10, 20), QPoint(40, 30), 128);
  // Each edge leaves out its last point: 2 * (30 + 10) pixels, every one of the frame once.
  ASSERT_EQ(pixels.size(), 80u);
  EXPECT_EQ(Colours(pixels, 16), "WWWWWRRRWWWWWRRR");
  EXPECT_EQ(pixels[0].at, QPoint(10, 20));
  EXPECT_EQ(pixels[30].at, QPoint(40, 20));
  EXPECT_EQ(pixels[40].at, QPoint(40, 30));
  EXPECT_EQ(pixels[70].at, QPoint(10, 30));
  EXPECT_EQ(pixels[79].at, QPoint(10, 21));
  // The next tick's start byte moves the pattern on by two pixels.
  EXPECT_EQ(Colours(TRubberBand::Pixels(QPoint(10, 20), QPoint(40, 30), 32), 8), "RRWWWWWR");
  // The same frame from the opposite corner walks the other way round.
  EXPECT_EQ(TRubberBand::Pixels(QPoint(40, 30), QPoint(10, 20), 128).size(), 80u);
  // Two equal corners give edges of no length, 2 * (0 + 0) pixels, hence an empty list.
  EXPECT_TRUE(TRubberBand::Pixels(QPoint(5, 5), QPoint(5, 5), 128).empty());
}

TEST(TRubberBand, StartByteRunsThroughFourValues) {
  std::vector<int> bytes{128};
  for (int i = 0; i < 5; ++i) bytes.push_back(TRubberBand::NextStartByte(static_cast<std::uint8_t>(bytes.back())));
  EXPECT_EQ(bytes, (std::vector<int>{128, 32, 8, 2, 128, 32}));
}

TEST(TRubberBand, RingHoldsTheFrameAndItsNeighbours) {
  TRubberBand band;
  band.SetCorners(QPoint(30, 30), QPoint(10, 10));
  const QRegion ring = band.Ring();
  for (const QPoint p : {QPoint(10, 10), QPoint(30, 30), QPoint(9, 20), QPoint(31, 20), QPoint(20, 9)})
    EXPECT_TRUE(ring.contains(p)) << p.x() << "," << p.y();
  // The ring grows outwards: at the top edge, y = 10, it holds (20, 9) but not (20, 11). One pixel
  // out is covered, two are not.
  for (const QPoint p : {QPoint(20, 20), QPoint(20, 11), QPoint(8, 8), QPoint(32, 20)})
    EXPECT_FALSE(ring.contains(p)) << p.x() << "," << p.y();
}

TEST(NormalizeRect, PutsTheSmallerCornerFirst) {
  struct Case {
    QPoint a, b;
    QRect expected;
  };
  const Case cases[] = {
      {{10, 20}, {110, 70}, QRect(10, 20, 100, 50)},
      {{110, 70}, {10, 20}, QRect(10, 20, 100, 50)},
      {{110, 20}, {10, 70}, QRect(10, 20, 100, 50)},
      {{5, 5}, {5, 5}, QRect(5, 5, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeRect(c.a, c.b), c.expected);
    // Corners in the wrong order give a negative size here: (110, 70) to (10, 20) makes -100 by
    // -50, which must come out as the same rectangle.
    EXPECT_EQ(NormalizeRect(QRect(c.a, QSize(c.b.x() - c.a.x(), c.b.y() - c.a.y()))), c.expected);
  }
}

TEST(CutBitmap, CutsAPartAndLeavesWhatLiesOutsideBlack) {
  TRawBMP source;
  // Each pixel's first byte becomes 10 * y + x + 1, which is never 0, so a 0 in the cut can only
  // come from outside the source.
  source.SetSize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) source.Bits()[y * source.RowInc() + x * 3] = static_cast<std::uint8_t>(10 * y + x + 1);
  const auto cut = CutBitmap(source, QRect(2, 1, 3, 3));
  ASSERT_EQ(cut->Width(), 3);
  ASSERT_EQ(cut->Height(), 3);
  const auto at = [&](int x, int y) { return cut->Bits()[y * cut->RowInc() + x * 3]; };
  // The cut starts at source pixel (2, 1), so its (0, 0) is 10 + 2 + 1 = 13 and its (1, 1) is
  // source (3, 2), 24. Column 2 and row 2 would be source x = 4 and y = 3, both past the edge.
  EXPECT_EQ(at(0, 0), 13);
  EXPECT_EQ(at(1, 1), 24);
  EXPECT_EQ(at(2, 0), 0);
  EXPECT_EQ(at(0, 2), 0);
  EXPECT_EQ(CutBitmap(source, QRect(1, 1, 0, 0))->Width(), 0);
}

TEST(TakeAsImage, KeepsTheBitmapAliveForEveryCopyOfTheImage) {
  auto bitmap = std::make_unique<TRawBMP>();
  bitmap->SetSize(3, 2);
  bitmap->Bits()[bitmap->RowInc() + 3] = 0x40;  // blue of pixel (1, 1)
  const std::uint8_t* pixels = bitmap->Bits();
  // Declared outside the block, so that it is the last holder of the pixels once the first image
  // is gone.
  QImage copy;
  {
    const QImage image = TakeAsImage(std::move(bitmap));
    EXPECT_EQ(image.constBits(), pixels) << "no copy of the pixels";
    copy = image;
  }
  EXPECT_EQ(copy.pixel(1, 1), qRgb(0, 0, 0x40));
  EXPECT_TRUE(TakeAsImage(std::make_unique<TRawBMP>()).isNull());
}

}  // namespace
}  // namespace ravelo
