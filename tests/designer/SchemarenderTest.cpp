/*
 * Paints a layer file over a captured picture, or over a plain background when there is none, and
 * checks the resulting pixels. RenderSchemaOverImage takes the path, the picture, a size for the
 * case without a picture, and a list that collects the sections it could not build. The tests
 * compare whole images with a stored one or with each other, and probe single pixels where one
 * object must show.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <thread>

#include "designer/Schemarender.h"
#include "tests/designer/DesignerTestSupport.h"

namespace ravelo {
namespace {

using SchemarenderTest = test::DesignerFixture;

// A capture of 1920 x 1080: light grey with coloured bands, so the layer shows against it.
std::unique_ptr<TRawBMP> Capture() {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(qRgb(230, 230, 230));
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x)
      if ((y / 120) % 2 == 1) image.setPixel(x, y, QColor::fromHsv((x / 320) * 60, 60, 245).rgb());
  auto capture = std::make_unique<TRawBMP>();
  capture->CopyFromImage(image);
  return capture;
}

// Brings every result to one pixel format, so that images can be compared with == and pixels with
// qRgb.
QImage Pixels(const TRawBMP& bitmap) { return bitmap.MemoryImage().convertToFormat(QImage::Format_RGB32); }

TEST_F(SchemarenderTest, EveryKindOverAFullHdCapture) {
  const auto capture = Capture();
  // Counted before rendering and compared afterwards, because widgets may be used on the GUI
  // thread alone and the same rendering runs on other threads in the next test.
  const int widgets = QApplication::allWidgets().size();
  std::vector<std::string> failures;
  const auto rendered = RenderSchemaOverImage(test::GoldenPath("AllKinds.scl"), capture.get(), {}, &failures);
  ASSERT_TRUE(rendered);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "no widget is made";
  const QImage image = Pixels(*rendered);
  EXPECT_EQ(image.size(), QSize(1920, 1080));
  EXPECT_EQ(image.pixel(45, 100), qRgb(255, 255, 255)) << "the white opaque rectangle";
  EXPECT_EQ(image.pixel(41, 41), qRgb(255, 0, 0)) << "its red outline";
  EXPECT_TRUE(test::MatchesGoldenImage(image, "AllKinds"));
}

TEST_F(SchemarenderTest, FourThreadsRenderTheSamePicture) {
  const auto capture = Capture();
  const QImage expected = Pixels(*RenderSchemaOverImage(test::GoldenPath("AllKinds.scl"), capture.get()));
  // Sized before the threads start, since each one keeps a reference to its own element and
  // growing the vector would leave it dangling. The capture is shared by all four.
  std::vector<QImage> results(4);
  std::vector<std::thread> threads;
  for (QImage& result : results)
    threads.emplace_back([&] { result = Pixels(*RenderSchemaOverImage(test::GoldenPath("AllKinds.scl"), capture.get())); });
  for (std::thread& t : threads) t.join();
  for (const QImage& result : results) EXPECT_TRUE(result == expected);
}

TEST_F(SchemarenderTest, ASectionThatFailsIsSkippedAndTheRestPaints) {
  // Rotta has a width that is no number and must be reported by name. Buona starts at -10 and is
  // 30 wide and high, so it reaches to about 20: pixel (5, 5) is its green and (25, 25) is still
  // the black picture. Lontana lies wholly outside the 40 by 30 picture.
  const std::string path = temp_.Write(
      "layer.scl",
      "[*Generale*]\r\nScala=10\r\n"
      "[Rotta]\r\nX=10\r\nY=10\r\nW=x\r\nH=10\r\nKindOf=Forma\r\n"
      "[Buona]\r\nX=-10\r\nY=-10\r\nW=30\r\nH=30\r\nShape=0\r\nPenColor=255\r\nPenStyle=0\r\nSurfaceType=1\r\n"
      "Pattern=1\r\nBackColor=65280\r\nForeColor=0\r\nKindOf=Forma\r\n"
      "[Lontana]\r\nX=5000\r\nY=5000\r\nW=30000\r\nH=30000\r\nShape=0\r\nPenColor=0\r\nPenStyle=0\r\n"
      "SurfaceType=1\r\nPattern=1\r\nBackColor=0\r\nForeColor=0\r\nKindOf=Forma\r\n");
  TRawBMP picture;
  picture.SetSize(40, 30);
  std::vector<std::string> failures;
  const auto rendered = RenderSchemaOverImage(path, &picture, {}, &failures);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Rotta"), std::string::npos);
  const QImage image = Pixels(*rendered);
  EXPECT_EQ(image.size(), QSize(40, 30)) << "objects outside the picture are cut off";
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(25, 25), qRgb(0, 0, 0)) << "the picture itself";
}

TEST_F(SchemarenderTest, WithoutAPictureTheLayerIsPaintedOverTheContainer) {
  const std::string path = temp_.Write("empty.scl", "[*Generale*]\r\nScala=10\r\n");
  const QImage image = Pixels(*RenderSchemaOverImage(path, nullptr, QSize(50, 20)));
  EXPECT_EQ(image.size(), QSize(50, 20));
  EXPECT_EQ(image.pixel(10, 10), ToQColor(clBtnFace).rgb());
  // A missing layer file throws, unlike a bad section, which is skipped and listed.
  EXPECT_THROW(RenderSchemaOverImage(temp_.Path() + "none.scl", nullptr, QSize(5, 5)), std::exception);
}

}  // namespace
}  // namespace ravelo
