/*
 * Converts a small gradient between BMP, PNG and JPEG files and checks the results by reading the
 * pictures back, by looking at single bytes of the files and by asking external tools. The
 * conversion functions report failure through their return value, and the tests also check what is
 * left on disk afterwards. Loading by extension is tested apart, since it reports failure by
 * exception and picks the reader from a table of formats that can be extended at run time.
 */
#include "imaging/Conversioni.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "foundation/Support/Supportfiles.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pictureformats.h"
#include "imaging/Pngcodec.h"
#include "tests/imaging/Reference.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

// The largest channel values are 39 * 6 = 234 and 29 * 8 = 232, so no channel wraps. Pixels are
// set in RGB32 first because setPixel on an indexed image takes a palette index, not a colour.
QImage Gradient(QImage::Format format) {
  QImage image(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, 128));
  return image.convertToFormat(format);
}

// The first bytes of the image data of a PNG file.
std::string ImageDataStart(const std::string& png) {
  // The four letters of the chunk type are skipped. The three bytes after them are the two-byte
  // zlib header and the start of the first deflate block.
  const std::size_t idat = png.find("IDAT");
  return png.substr(idat + 4, 3);
}

class Conversions : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path() + name; }
  test::TempDir dir_;
};

TEST_F(Conversions, PngLevelsAreLimited) {
  SaveBmpFile(Gradient(QImage::Format_RGB32), Path("g.bmp"));
  // Levels above 9 must act as 9 and levels below 0 as 0, so 100 and 12 give the same bytes as 9,
  // and -5 gives stored data.
  for (int level : {100, 9, 12, -5})
    ASSERT_TRUE(BmpFileToPngEx(Path("g.bmp"), Path("l" + std::to_string(level) + ".png"), level));
  ASSERT_TRUE(BmpFileToPng(Path("g.bmp"), Path("plain.png")));
  const std::string best = dir_.Read("l9.png");
  EXPECT_EQ(dir_.Read("l100.png"), best);
  EXPECT_EQ(dir_.Read("l12.png"), best);
  EXPECT_EQ(dir_.Read("plain.png"), best);
  // Level 0: a zlib header of the fastest level and a stored block.
  const std::string stored = ImageDataStart(dir_.Read("l-5.png"));
  EXPECT_EQ(stored.substr(0, 2), "\x78\x01");
  // Bit 0 marks the last block and bits 1 and 2 hold the block type, so the mask 6 picks the type
  // alone; 0 means stored.
  EXPECT_EQ(stored[2] & 6, 0);
  EXPECT_EQ(test::RunCapture("pngcheck -q '" + Path("l9.png") + "' '" + Path("l-5.png") + "'; echo $?", false), "0\n");
}

TEST_F(Conversions, BmpToPngAndBackKeepsThePicture) {
  const QImage source = Gradient(QImage::Format_RGB32);
  SaveBmpFile(source, Path("g.bmp"));
  ASSERT_TRUE(BmpFileToPng(Path("g.bmp"), Path("g.png")));
  ASSERT_TRUE(PngFileToBmp(Path("g.png"), Path("back.bmp")));
  EXPECT_EQ(LoadBmpFile(Path("back.bmp")), source);

  // Transparency is drawn over white.
  auto alpha = TPngPicture::CreateBlank(6, 8, 2, 1);
  // The low byte is red here, as the flattened pixel shows. Only this pixel gets alpha 255; its
  // neighbour keeps the blank one and must come out white.
  alpha->SetPixels(1, 0, 0x0000FF);
  alpha->AlphaScanline(0)[1] = 255;
  alpha->SaveToFile(Path("a.png"));
  ASSERT_TRUE(PngFileToBmp(Path("a.png"), Path("a.bmp")));
  const QImage flat = LoadBmpFile(Path("a.bmp"));
  EXPECT_EQ(flat.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(flat.pixel(1, 0), qRgb(255, 0, 0));
}

TEST_F(Conversions, JpegsAreTrueColour) {
  for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_Indexed8}) {
    const QImage source = format == QImage::Format_Indexed8
                              ? Gradient(QImage::Format_RGB32).convertToFormat(format, Qt::ThresholdDither)
                              : Gradient(format);
    SaveBmpFile(source, Path("s.bmp"));
    ASSERT_TRUE(BmpFileToJpeg(Path("s.bmp"), Path("s.jpg")));
    const std::string jpeg = dir_.Read("s.jpg");
    // From the start of the frame marker: 2 bytes marker, 2 length, 1 precision, 2 height and 2
    // width, so offset 9 is the number of components. Three means colour, for a palette source
    // too.
    EXPECT_EQ(int(jpeg[jpeg.find("\xFF\xC0") + 9]), 3) << format;
    ASSERT_TRUE(BitmapToJpegFileEx(source, Path("q.jpg"), 40));
    EXPECT_LT(dir_.Read("q.jpg").size(), jpeg.size());
  }
  ASSERT_TRUE(BitmapToJpegFile(Gradient(QImage::Format_RGB32), Path("g.jpg")));
  ASSERT_TRUE(JpegFileToBmp(Path("g.jpg"), Path("g.bmp")));
  // Offset 28 of a BMP file holds the bits per pixel.
  EXPECT_EQ(dir_.Read("g.bmp")[28], 24);
  const std::string djpeg = test::RunCapture("djpeg -pnm '" + Path("g.jpg") + "'");
  // The last 40 * 30 * 3 = 3600 bytes are the pixels, which drops the PNM header whatever its
  // length.
  EXPECT_EQ(test::MagickRgb(Path("g.bmp")), djpeg.substr(djpeg.size() - 40 * 30 * 3));
}

TEST_F(Conversions, FailuresLeaveNoDamagedTarget) {
  EXPECT_FALSE(JpegFileToBmp(Path("missing.jpg"), Path("out.bmp")));
  EXPECT_FALSE(FileExists(Path("out.bmp")));
  ASSERT_TRUE(BitmapToJpegFile(Gradient(QImage::Format_RGB32), Path("g.jpg")));
  // 300 bytes keep the start of the JPEG but cut its data short, so the failure comes after the
  // file has been opened.
  dir_.Write("cut.jpg", dir_.Read("g.jpg").substr(0, 300));
  dir_.Write("old.bmp", "old contents");
  EXPECT_FALSE(JpegFileToBmp(Path("cut.jpg"), Path("old.bmp")));
  EXPECT_EQ(dir_.Read("old.bmp"), "old contents");
  EXPECT_FALSE(BmpFileToPng(Path("g.jpg"), Path("x.png")));
  EXPECT_FALSE(PngFileToBmp(Path("g.jpg"), Path("x.bmp")));
  EXPECT_FALSE(BitmapToPngFile(QImage(), Path("x.png")));
  EXPECT_FALSE(BitmapToJpegFile(QImage(), Path("x.jpg")));
  EXPECT_FALSE(BitmapToPngFile(Gradient(QImage::Format_RGB32), Path("no/folder/x.png")));
  EXPECT_FALSE(FileExists(Path("x.png")) || FileExists(Path("x.bmp")) || FileExists(Path("x.jpg")));
}

TEST(PictureFormats, LoadByExtension) {
  test::TempDir dir;
  const QImage picture = Gradient(QImage::Format_RGB32);
  SaveBmpFile(picture, dir.Path() + "p.bmp");
  ASSERT_TRUE(BitmapToPngFile(picture, dir.Path() + "p.PNG"));
  picture.save(QString::fromStdString(dir.Path() + "p.ico"), "ICO");
  for (const char* name : {"p.bmp", "p.PNG", "p.ico"}) {
    const QImage loaded = LoadPictureFile(dir.Path() + name);
    EXPECT_EQ(loaded.size(), picture.size()) << name;
    // The loaded alpha byte is forced to opaque because formats may differ in it. The last pixel
    // of the last row also shows up a flipped picture.
    EXPECT_EQ(loaded.pixel(39, 29) | 0xFF000000u, picture.pixel(39, 29)) << name;
  }
  TPictureFormat format;
  ASSERT_TRUE(FindPictureFormat(".png", format));
  EXPECT_EQ(format.Description, "Portable Network Graphics");
  // The extension is found with or without its dot, and in either case.
  EXPECT_TRUE(FindPictureFormat("GIF", format));
  try {
    LoadPictureFile(dir.Path() + "p.jpg");
    ADD_FAILURE() << "a JPEG loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown picture file extension (.jpg)");
  }
  dir.Write("bad.png", "not a png");
  EXPECT_THROW(LoadPictureFile(dir.Path() + "bad.png"), EPNGInvalidFileHeader);
  // A file that cannot be read is told with the system's reason, whichever format reads it.
  for (const char* name : {"gone.png", "gone.ico", "gone.gif"}) {
    try {
      LoadPictureFile(dir.Path() + name);
      ADD_FAILURE() << name << " loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir.Path() + name + "\". No such file or directory");
    }
  }
  // No file any.XYZ exists: the registered reader alone supplies the picture. The entry stays
  // registered after this test, so the extension must be one no other test relies on.
  RegisterPictureFormat({".xyz", "Test", [](const std::string&) { return QImage(1, 1, QImage::Format_RGB32); }});
  EXPECT_EQ(LoadPictureFile(dir.Path() + "any.XYZ").size(), QSize(1, 1));
}

}  // namespace
}  // namespace ravelo
