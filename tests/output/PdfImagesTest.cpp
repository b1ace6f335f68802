#include <gtest/gtest.h>

#include <atomic>

#include "foundation/StopRequest.h"

#include "output/PdfImages.h"
#include "tests/output/PdfTestSupport.h"

namespace ravelo {
namespace {

std::string Name(TPdfDictionary& dict, const char* key) {
  const TPdfName* name = dict.NameEntry(key);
  return name ? name->Value : "";
}

TEST(PdfImages, TrueColourPicturesBecomeRgbWithoutAlphaInPngFilteredRows) {
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
  picture.setPixel(1, 0, qRgba(0, 0, 255, 0));
  auto image = CreatePdfImage(picture, "Pdf-Bitmap");
  // Already deflated; each row's filter byte (Up) first, then each byte less the one above it
  // (none above the first row).
  EXPECT_TRUE(image->Deflated);
  EXPECT_EQ(test::Inflate(image->Bytes()), std::string("\x02\xFF\x00\x00\x00\x00\xFF", 7));
  TPdfDictionary& dict = image->Attributes();
  EXPECT_EQ(test::Written(dict),
            "<<\r\n/Length 0\r\n/Filter [/FlateDecode ]\r\n/Type /XObject\r\n/Subtype /Image\r\n"
            "/ColorSpace /DeviceRGB\r\n/Width 2\r\n/Height 1\r\n/BitsPerComponent 8\r\n"
            "/DecodeParms [<<\r\n/Predictor 15\r\n/Colors 3\r\n/BitsPerComponent 8\r\n/Columns 2\r\n>> ]\r\n>>");
  // Rows of other formats are converted, padding bytes are not written.
  QImage mono(9, 2, QImage::Format_Mono);
  mono.fill(1);
  auto monoImage = CreatePdfImage(mono, "Pdf-Bitmap");
  EXPECT_EQ(test::Inflate(monoImage->Bytes()).size(), 2u * (1u + 9u * 3u));
  EXPECT_EQ(Name(monoImage->Attributes(), "ColorSpace"), "DeviceRGB");
}

// Rows made in the background stop with the work that asked for them: a picture large enough
// for many deflate blocks is not made whole once that work is stopped.
TEST(PdfImages, RowsMadeInTheBackgroundStopWithTheWorkThatAskedForThem) {
  QImage picture(1200, 900, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  const std::atomic<bool> stop{true};
  std::unique_ptr<TPdfImage> image;
  {
    const TStopScope stoppable(&stop);
    image = CreatePdfImage(picture, "Pdf-Bitmap", TPdfImageRows::MadeInBackground);
  }
  ASSERT_TRUE(image->BytesInMaking());
  EXPECT_THROW(image->TakeMadeBytes(), EStopped);
  // Outside any stopped work the same picture is made whole.
  image = CreatePdfImage(picture, "Pdf-Bitmap", TPdfImageRows::MadeInBackground);
  image->TakeMadeBytes();
  EXPECT_EQ(test::Inflate(image->Bytes()).size(), 900u * (1u + 1200u * 3u));
}

TEST(PdfImages, IndexedPicturesKeepTheirPalettePaddedWithBlack) {
  QImage picture(3, 2, QImage::Format_Indexed8);
  picture.setColorTable({qRgb(0x12, 0x34, 0x56), qRgb(255, 255, 255)});
  picture.fill(1);
  picture.setPixel(0, 0, 0);
  auto image = CreatePdfImage(picture, "Pdf-Bitmap");
  EXPECT_EQ(image->Bytes(), std::string("\x00\x01\x01\x01\x01\x01", 6));
  const TPdfArray* space = image->Attributes().ArrayEntry("ColorSpace");
  ASSERT_NE(space, nullptr);
  std::string lookup = "<12 34 56 FF FF FF ";
  for (int i = 2; i < 256; ++i) lookup += "00 00 00 ";
  EXPECT_EQ(test::Written(*const_cast<TPdfArray*>(space)), "[/Indexed /DeviceRGB 255 " + lookup + "> ]");
}

TEST(PdfImages, BadInputIsRefused) {
  test::ExpectError<EPdfInvalidValue>([&] { CreatePdfImage(QImage(1, 1, QImage::Format_RGB32), "Pdf-Jpeg"); },
                                      "AddImage --InvalidImageClassName:Pdf-Jpeg");
  test::ExpectError<EPdfInvalidImageFormat>(
      [&] { TPdfImageCreator::IndexedColorSpace(QImage(1, 1, QImage::Format_RGB32)); },
      "only 8 bit color image is allowed.");
  EXPECT_THROW(CreatePdfImage(QImage(), "Pdf-Bitmap"), EPdfInvalidImageFormat);
  EXPECT_EQ(TPdfImageCreator().CreateImage(QImage(1, 1, QImage::Format_RGB32)), nullptr);
}

}  // namespace
}  // namespace ravelo
