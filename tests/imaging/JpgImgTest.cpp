#include "imaging/JpgImg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "foundation/StopRequest.h"
#include "imaging/Graphicfiles.h"
#include "tests/imaging/Reference.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// A 64 x 48 picture of smooth colours and a few hard edges.
QImage Sample() {
  QImage image(64, 48, QImage::Format_RGB888);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      image.setPixel(x, y, (x / 16 + y / 12) % 3 == 0 ? qRgb(250, 250, 240) : qRgb(x * 4, y * 5, 255 - x * 2));
  return image;
}

std::string Ppm(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::string out = "P6\n" + std::to_string(rgb.width()) + " " + std::to_string(rgb.height()) + "\n255\n";
  for (int y = 0; y < rgb.height(); ++y)
    out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), std::size_t(rgb.width()) * 3);
  return out;
}

// The pixels of a picture as red, green, blue triples.
std::string Rgb(const QImage& image) {
  const std::string ppm = Ppm(image);
  return ppm.substr(ppm.find("255\n") + 4);
}

// The pixel part of a binary PNM written by djpeg.
std::string PnmPixels(const std::string& pnm) {
  std::size_t at = 0;
  for (int fields = 0; fields < 4; ++fields) {
    while (at < pnm.size() && std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
    while (at < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
  }
  return pnm.substr(at + 1);
}

class Jpeg : public ::testing::Test {
 protected:
  void SetUp() override { ppm_ = dir_.Write("sample.ppm", Ppm(Sample())); }

  std::string Encode(int quality, bool progressive, bool grey) {
    TJPEGImage jpeg;
    jpeg.Picture() = Sample();
    jpeg.SetQuality(quality);
    jpeg.Progressive = progressive;
    jpeg.SetGrayScale(grey);
    std::string out;
    jpeg.SaveToStream(out);
    return out;
  }

  test::TempDir dir_;
  std::string ppm_;
};

TEST_F(Jpeg, EncodesAsCjpegWithTheSameSettings) {
  struct Case {
    int quality;
    bool progressive, grey;
    std::string cjpeg;
  };
  const Case cases[] = {
      {75, false, false, "-quality 75 -optimize"},
      {100, false, false, "-quality 100 -optimize"},
      {20, false, false, "-quality 20 -optimize"},
      {90, true, false, "-quality 90 -progressive"},
      {60, false, true, "-quality 60 -optimize -grayscale"},
  };
  for (const Case& c : cases) {
    const std::string ours = Encode(c.quality, c.progressive, c.grey);
    EXPECT_EQ(ours, test::RunCapture("cjpeg " + c.cjpeg + " '" + ppm_ + "' 2>/dev/null")) << c.cjpeg;
    // The frame header says what was written: SOF2 for progressive (SOF1 where quality 20's
    // tables are too coarse for baseline), one component for grey.
    const std::size_t sof = ours.find(c.progressive ? "\xFF\xC2" : c.quality < 25 ? "\xFF\xC1" : "\xFF\xC0");
    ASSERT_NE(sof, std::string::npos) << c.cjpeg;
    EXPECT_EQ(int(ours[sof + 9]), c.grey ? 1 : 3) << c.cjpeg;
  }
}

TEST_F(Jpeg, DecodesAsDjpeg) {
  const std::string file = dir_.Write("sample.jpg", Encode(85, false, false));
  TJPEGImage jpeg;
  jpeg.LoadFromFile(file);
  // By default: a palette of at most 256 colours, two-pass Floyd-Steinberg, as djpeg -colors.
  EXPECT_EQ(jpeg.Picture().format(), QImage::Format_Indexed8);
  EXPECT_LE(jpeg.Picture().colorCount(), 256);
  EXPECT_EQ(Rgb(jpeg.Picture()), PnmPixels(test::RunCapture("djpeg -colors 256 -pnm '" + file + "'")));
  jpeg.SetNumOfColors(TNumOfColors::TrueColor);
  EXPECT_EQ(jpeg.Picture().format(), QImage::Format_RGB888);
  EXPECT_EQ(Rgb(jpeg.Picture()), PnmPixels(test::RunCapture("djpeg -pnm '" + file + "'")));

  // A change of option decodes the held data again, without the file.
  const std::string copy = dir_.Write("copy.jpg", dir_.Read("sample.jpg"));
  dir_.Write("sample.jpg", "");
  jpeg.SetGrayScale(true);
  EXPECT_EQ(jpeg.Picture().format(), QImage::Format_Indexed8);
  std::string levels;
  for (int y = 0; y < jpeg.Picture().height(); ++y)
    for (int x = 0; x < jpeg.Picture().width(); ++x) levels += char(qRed(jpeg.Picture().pixel(x, y)));
  EXPECT_EQ(levels, PnmPixels(test::RunCapture("djpeg -grayscale -pnm '" + copy + "'")));

  jpeg.SetFileName("");
  EXPECT_TRUE(jpeg.Picture().isNull());
}

TEST_F(Jpeg, DamagedDataRaisesAndChangesNothing) {
  const std::string good = Encode(85, false, false);
  std::string huge = good;
  const std::size_t sof = huge.find("\xFF\xC0");
  huge.replace(sof + 5, 4, "\xEA\x60\xEA\x60");  // 60000 x 60000
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() / 2), kJpegWarningsText},
      {"not a JPEG", "GIF89a and more", "Not a JPEG file: starts with 0x47 0x49"},
      {"beyond the pixel budget", huge, "Maximum supported image dimension is 268435456 pixels"},
  };
  for (const Case& c : cases) {
    TJPEGImage jpeg;
    jpeg.SetNumOfColors(TNumOfColors::TrueColor);
    jpeg.LoadFromFile(dir_.Write("good.jpg", good));
    const QImage before = jpeg.Picture();
    try {
      jpeg.LoadFromFile(dir_.Write("bad.jpg", c.bytes));
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EJPEGException& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.what;
    }
    EXPECT_EQ(jpeg.Picture(), before) << c.what;
    EXPECT_EQ(jpeg.FileName(), dir_.Path() + "good.jpg") << c.what;
    // The held data is still the good file's: an option change decodes it.
    jpeg.SetGrayScale(true);
    EXPECT_EQ(jpeg.Picture().size(), before.size()) << c.what;
  }
  TJPEGImage jpeg;
  EXPECT_THROW(jpeg.LoadFromFile(dir_.Path() + "missing.jpg"), EFileError);
  EXPECT_TRUE(jpeg.Picture().isNull());
}

// Work asked to stop half way through a decode: the decode raises EStopped and the picture and
// the held data stay the earlier ones.
TEST(JpegStop, ADecodeStoppedHalfWayChangesNothing) {
  auto encode = [](int height) {
    TJPEGImage jpeg;
    jpeg.Picture() = QImage(8, height, QImage::Format_RGB888);
    jpeg.Picture().fill(Qt::gray);
    std::string bytes;
    jpeg.SaveToStream(bytes);
    return bytes;
  };
  const std::string earlier = encode(16), tall = encode(256);
  TJPEGImage jpeg;
  jpeg.LoadFromMemory(earlier);
  const QImage before = jpeg.Picture();
  std::atomic<bool> stop{false};
  int reports = 0;
  jpeg.SetProgressStep(10);
  jpeg.OnProgress = [&](TJPEGImage&) {
    if (++reports == 5) stop = true;  // at 50 %
  };
  {
    const TStopScope stoppable(&stop);
    EXPECT_THROW(jpeg.LoadFromMemory(tall), EStopped);
  }
  EXPECT_EQ(reports, 5) << "the decode went on past the band after the stop";
  EXPECT_EQ(jpeg.Picture(), before);
  jpeg.SetGrayScale(true);  // decodes the held data again: still the earlier picture's
  EXPECT_EQ(jpeg.Picture().size(), before.size());
}

TEST(JpegProgress, FiresOncePerStepReachedAndNeverAtZero) {
  QImage tall(8, 250, QImage::Format_RGB888);
  tall.fill(Qt::gray);
  for (auto [step, calls] : {std::pair{10, 10}, std::pair{50, 2}, std::pair{1, 100}}) {
    TJPEGImage jpeg;
    jpeg.Picture() = tall;
    jpeg.SetProgressStep(step);
    int seen = 0;
    jpeg.OnProgress = [&](TJPEGImage&) { ++seen; };
    std::string out;
    jpeg.SaveToStream(out);
    EXPECT_EQ(seen, calls) << "encoding, step " << step;
    seen = 0;
    jpeg.LoadFromMemory(out);
    EXPECT_EQ(seen, calls) << "decoding, step " << step;
  }
}

}  // namespace
}  // namespace ravelo
