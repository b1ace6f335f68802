/*
 * Renders the picture control into an image and checks where its bitmap appears, which bitmap
 * pixel lies under a point, and who frees the bitmap. Solid red pictures on a known background
 * reduce each placement to one rectangle, while green marks spots the control failed to paint. The
 * ownership test exercises the ways a loaded bitmap can be replaced or dropped, and relies on a
 * memory checker to report mistakes.
 */
#include "imaging/Rawimg.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QPainter>

#include "imaging/Bmpfile.h"
#include "imaging/Rawbmp.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// The same colour as the 0x302010 given to SetColor, which has red in its lowest byte: red 0x10,
// green 0x20, blue 0x30.
constexpr QRgb kBackground = 0xFF102030;

// Writes the red byte alone, so the comparisons with pure red need SetSize to leave blue and green
// at 0.
std::unique_ptr<TRawBMP> Red(int w, int h) {
  auto bmp = std::make_unique<TRawBMP>();
  bmp->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp->Rows()[y][3 * x + 2] = 255;
  return bmp;
}

// What the control shows, as an image of its size.
QImage Shown(TRawIMG& view) {
  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::green);  // whatever the control leaves unpainted stays green
  view.render(&image);
  return image;
}

// The bounding box of the red pixels.
QRect RedArea(const QImage& image) {
  // Starts as a null rectangle, which adds nothing to a union, so an image without red gives an
  // empty area.
  QRect area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 0, 0)) area |= QRect(x, y, 1, 1);
  return area;
}

bool OnlyRedAndBackground(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 0, 0) && image.pixel(x, y) != kBackground) return false;
  return true;
}

TEST(TRawIMG, PlacesThePictureByStyle) {
  struct Case {
    TDrawStyle style;
    int w, h;
    QRect area;
  };
  // The control is 100 x 100. Centring 50 x 20 leaves (100 - 50) / 2 = 25 and (100 - 20) / 2 = 40;
  // resizing 200 x 100 halves it to 100 x 50, placed at row 25.
  const Case cases[] = {
      {dsCenter, 50, 20, QRect(25, 40, 50, 20)},
      {dsCenter, 150, 20, QRect(0, 40, 100, 20)},  // drawn at (-25, 40)
      {dsResize, 200, 100, QRect(0, 25, 100, 50)},
      {dsResize, 20, 100, QRect(40, 0, 20, 100)},
      {dsDraw, 30, 120, QRect(0, 0, 30, 100)},
      {dsStretch, 7, 3, QRect(0, 0, 100, 100)},
      {dsTile, 30, 30, QRect(0, 0, 100, 100)},
  };
  // Smoothing must not mix the red with the background at the picture's edges, so both settings
  // expect the same pixels.
  for (bool smooth : {false, true})
    for (const Case& c : cases) {
      TRawIMG view;
      view.SetColor(0x302010);
      // Declared after the view and so freed before it: the control's destructor must leave a
      // borrowed bitmap alone.
      auto bmp = Red(c.w, c.h);
      view.SetBitmap(bmp.get());
      view.SetDrawStyle(c.style);
      view.SetBilinearResize(smooth);
      const QImage image = Shown(view);
      EXPECT_EQ(RedArea(image), c.area) << c.style << " " << c.w << "x" << c.h << " smooth " << smooth;
      EXPECT_TRUE(OnlyRedAndBackground(image)) << c.style << " " << c.w << "x" << c.h << " smooth " << smooth;
    }
}

// A scaled point is taken at the middle of its control pixel. With 200 x 100 shown at half size
// from row 25, x 0 gives (0 + 0.5) * 2 = 1 and row 24 gives (-1 + 0.5) * 2 = -1. Points beside the
// picture are not limited to it.
TEST(TRawIMG, FindsThePixelUnderAPointWhereItPaintsIt) {
  struct Case {
    TDrawStyle style;
    int w, h;
    QPoint at, pixel;
  };
  // A 100 x 100 control; the pictures are placed as above.
  const Case cases[] = {
      {dsDraw, 30, 120, {0, 0}, {0, 0}},        {dsDraw, 30, 120, {29, 99}, {29, 99}},
      {dsDraw, 30, 120, {35, 5}, {35, 5}},      {dsCenter, 50, 20, {25, 40}, {0, 0}},
      {dsCenter, 50, 20, {74, 59}, {49, 19}},   {dsCenter, 50, 20, {24, 40}, {-1, 0}},
      {dsResize, 200, 100, {0, 25}, {1, 1}},    {dsResize, 200, 100, {99, 74}, {199, 99}},
      {dsResize, 200, 100, {50, 24}, {101, -1}}, {dsResize, 20, 100, {40, 0}, {0, 0}},
      {dsResize, 20, 100, {59, 99}, {19, 99}},  {dsStretch, 7, 3, {99, 99}, {6, 2}},
      {dsStretch, 7, 3, {50, 50}, {3, 1}},
  };
  for (const Case& c : cases) {
    TRawIMG view;
    auto bmp = Red(c.w, c.h);
    view.SetBitmap(bmp.get());
    view.SetDrawStyle(c.style);
    EXPECT_EQ(view.PixelAt(c.at.x(), c.at.y()), c.pixel) << c.style << " " << c.w << "x" << c.h;
  }
}

TEST(TRawIMG, EmptyControlPaintsItsColour) {
  TRawIMG view;
  view.SetColor(0x302010);
  const QImage image = Shown(view);
  // No test sets a size, so the 100 x 100 used in the placement cases is the control's default.
  EXPECT_EQ(image.size(), QSize(100, 100));
  EXPECT_EQ(image.pixel(50, 50), kBackground);
  EXPECT_EQ(view.Color(), 0x302010u);
}

TEST(TRawIMG, BitmapsAndFiles) {
  TRawIMG view;
  TRaw256 indexed;
  indexed.SetSize(3, 4);
  view.SetAutoSize(true);
  view.SetBitmap(&indexed);
  EXPECT_EQ(view.DataType(), dtRaw256);
  EXPECT_EQ(view.size(), QSize(3, 4));

  test::TempDir dir;
  QImage picture(6, 5, QImage::Format_RGB32);
  picture.fill(Qt::red);
  SaveBmpFile(picture, dir.Path() + "p.bmp");
  TRawIMG fresh;
  // A file that does not exist leaves the control without a bitmap and throws nothing.
  fresh.LoadFromFile(dir.Path() + "missing.bmp");
  EXPECT_EQ(fresh.Bitmap(), nullptr);
  fresh.SetAutoSize(true);
  fresh.SetFileName(dir.Path() + "p.bmp");
  EXPECT_NE(dynamic_cast<TRawBMP*>(fresh.Bitmap()), nullptr);
  EXPECT_EQ(fresh.size(), QSize(6, 5));
  fresh.SetFileName("");
  EXPECT_EQ(fresh.Bitmap(), nullptr);
}

TEST(TRawIMG, FreesOnlyTheBitmapItMade) {
  test::TempDir dir;
  const std::string file = dir.Path() + "p.bmp";
  // The temporary bitmap lives until this statement ends, so its pixels still exist while the
  // image is saved.
  SaveBmpFile(Red(6, 5)->MemoryImage(), file);
  TRawBMP borrowed;
  borrowed.SetSize(2, 2);
  // Every way a bitmap the control made stops being shown frees it once: the sanitizer build
  // reports a leak, a second free or a paint of freed pixels.
  const std::vector<std::pair<const char*, std::function<void(TRawIMG&)>>> endings = {
      {"another bitmap shown", [&borrowed](TRawIMG& view) { view.SetBitmap(&borrowed); }},
      {"none shown", [](TRawIMG& view) { view.SetBitmap(nullptr); }},
      {"file name cleared", [](TRawIMG& view) { view.SetFileName(""); }},
      {"loaded again", [&file](TRawIMG& view) { view.LoadFromFile(file); }},
      {"shown again", [](TRawIMG& view) { view.SetBitmap(view.Bitmap()); }},
      {"the control goes", [](TRawIMG&) {}},
  };
  for (const auto& [name, ending] : endings) {
    TRawIMG view;
    view.LoadFromFile(file);
    ASSERT_NE(view.Bitmap(), nullptr) << name;
    ending(view);
    // Painting reads the pixels, so a bitmap freed too early shows up here. The borrowed one holds
    // no red, whereas the loaded file is all red.
    if (view.Bitmap()) {
      EXPECT_EQ(RedArea(Shown(view)).isEmpty(), view.Bitmap() == &borrowed) << name;
    }
  }
  {
    TRawIMG view;
    view.SetBitmap(&borrowed);
    view.LoadFromFile(file);
    EXPECT_EQ(view.Bitmap(), &borrowed) << "a borrowed bitmap is loaded into";
  }
  // Loading replaced its 2 x 2 pixels with the 6 x 5 picture, and the view is already destroyed
  // here.
  EXPECT_EQ(borrowed.Width(), 6) << "and stays with its owner when the control goes";
}

}  // namespace
}  // namespace ravelo
