/*
 * Exercises TPngPicture as an editable picture: creating, adding alpha, setting pixels, resizing,
 * painting, drawing and exchanging bitmaps with QImage. Results are read through the getters, and
 * in several tests also from the saved bytes, by ChunksOf or libpng. Pixel values here hold red in
 * the lowest byte, so 0x0000C8 is red 200, the reverse of qRgb's order.
 */
#include "imaging/Pngcodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QPainter>

#include "tests/imaging/Libpngreference.h"
#include "tests/imaging/PngFixtures.h"

namespace ravelo {
namespace {

using namespace test;

TEST(PngPicture, OperationErrorsCarryTheirTexts) {
  auto blank = TPngPicture::CreateBlank(3, 4, 10, 5);
  // The operations are stored and run one by one in the loop, so one that does not throw is
  // reported and the rest still run. Those using blank share it, and what one changes stays for
  // the next.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { TPngPicture().Header(); }, "This operation is not valid because the current image contains no valid header."},
      {[&] { blank->Resize(0, 4); }, "The new size provided for image resizing is invalid."},
      {[] { TPngPicture::CreateBlank(1, 8, 10, 5); },
       "The \"Portable Network Graphics\" could not be created because invalid image type parameters have been "
       "provided."},
      {[&] { blank->Chunks().FindByClass<TChunkPLTE>()->GetPaletteItem(16); }, "There is no such palette entry."},
      {[&] { blank->Chunks().AddChunk<TChunkIDAT>(); },
       "The program tried to add an existing critical chunk to the current image which is not allowed."},
      {[&] {
         // A blank picture already has an IDAT, so adding one fails at once; it has no gAMA, so
         // that takes two calls.
         blank->Chunks().AddChunk<TChunkgAMA>();
         blank->Chunks().AddChunk<TChunkgAMA>();
       },
       "The program tried to add an existing critical chunk to the current image which is not allowed."},
      {[&] { blank->Header().Assign(*blank->Chunks().FindByClass<TChunkPLTE>()); },
       "The chunks must be compatible to be assigned."},
      {[] { TPngPicture().Chunks().AddChunk<TChunktEXt>(); },
       "It's not allowed to add a new chunk because the current image is invalid."},
  };
  for (const auto& [operation, text] : cases) {
    try {
      operation();
      ADD_FAILURE() << text << ": no error";
    } catch (const EPngError& e) {
      // Derived types land here as well, such as the EPNGInvalidSpec thrown by CreateBlank.
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
  // Known codes get a name before the number; 0 has just the number.
  EXPECT_EQ(ZlibResultText(-6), "incompatible version (-6)");
  EXPECT_EQ(ZlibResultText(0), "(0)");
  EXPECT_EQ(ZlibResultText(2), "need dictionary (2)");
}

TEST(PngPicture, CreateBlank) {
  struct Case {
    int colorType, bitDepth;
    std::vector<std::string> chunks;
    int paletteEntries;
  };
  const Case cases[] = {
      {6, 8, {"IHDR", "IDAT", "IEND"}, 0},
      {0, 8, {"IHDR", "IDAT", "IEND"}, 0},
      {3, 4, {"IHDR", "PLTE", "IDAT", "IEND"}, 16},
      {0, 2, {"IHDR", "IDAT", "IEND"}, 0},
  };
  for (const Case& c : cases) {
    auto picture = TPngPicture::CreateBlank(c.colorType, c.bitDepth, 10, 5);
    const std::string saved = Saved(*picture);
    std::vector<std::string> names;
    for (const auto& [name, data] : ChunksOf(saved)) {
      names.push_back(name);
      if (name == "PLTE") {
        EXPECT_EQ(data.size(), 3u * c.paletteEntries);
      } else if (name == "IHDR") {
        // Byte 8 follows width and height and is the bit depth. A request for 2 bits is written
        // with 4.
        EXPECT_EQ(int(data[8]), c.bitDepth == 2 ? 4 : c.bitDepth);
      }
    }
    EXPECT_EQ(names, c.chunks) << c.colorType;
    if (c.colorType == 6) {
      // The last pixel of the last row: a new picture with alpha starts fully transparent.
      EXPECT_EQ(picture->AlphaScanline(4)[9], 0);
    }
  }
  // Pairs the PNG format does not allow: a 16-bit palette, RGB or grey with alpha below 8 bits,
  // and colour type 1, which does not exist.
  for (auto [colorType, bitDepth] : {std::pair{3, 16}, std::pair{2, 4}, std::pair{4, 2}, std::pair{1, 8}})
    EXPECT_THROW(TPngPicture::CreateBlank(colorType, bitDepth, 10, 5), EPNGInvalidSpec);
}

TEST(PngPicture, CreateAlpha) {
  TPngPicture rgb;
  rgb.LoadFromMemory(kSmallPng);
  // Without an alpha channel there is no row to point to, so callers must test for null.
  EXPECT_EQ(rgb.AlphaScanline(0), nullptr);
  rgb.CreateAlpha();
  EXPECT_EQ(rgb.TransparencyMode(), ptmPartial);
  // Added alpha starts opaque, so the picture looks the same as before.
  EXPECT_EQ(rgb.AlphaScanline(1)[1], 255);
  rgb.AlphaScanline(0)[0] = 7;
  // A second call must keep the alpha already there, not fill it with 255 again.
  rgb.CreateAlpha();
  EXPECT_EQ(rgb.AlphaScanline(0)[0], 7);
  EXPECT_EQ(test::LibpngRead(Saved(rgb)).colorType, 6);

  // A palette picture keeps its type and gets its alpha through a tRNS chunk, one value per
  // palette entry.
  auto palette = TPngPicture::CreateBlank(3, 2, 3, 3);
  palette->CreateAlpha();
  EXPECT_EQ(palette->TransparencyMode(), ptmPartial);
  // A blank 2-bit picture is held and written with 4 bits.
  EXPECT_EQ(palette->Chunks().FindByClass<TChunktRNS>()->Data(), std::vector<std::uint8_t>(16, 255));

  // Grey of 4 bits becomes 8-bit grey with alpha, keeping its levels.
  auto grey = TPngPicture::CreateBlank(0, 4, 3, 1);
  // 0x88 is 8 * 17, exactly level 8 of the 16 grey levels, so nothing is lost in rounding.
  grey->SetPixels(1, 0, 0x888888);
  grey->CreateAlpha();
  EXPECT_EQ(grey->GetPixels(1, 0), 0x888888u);
  const TRawPng back = test::LibpngRead(Saved(*grey));
  EXPECT_EQ(back.colorType, 4);
  // Pairs of grey and alpha; the length 6 is given because of the zero bytes.
  EXPECT_EQ(back.rows[0], std::string("\0\xFF\x88\xFF\0\xFF", 6));
}

TEST(PngPicture, PixelsResizeAndCanvas) {
  auto picture = TPngPicture::CreateBlank(6, 8, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) picture->SetPixels(x, y, std::uint32_t(x * 16 + y));
  // Writing outside the picture is ignored and reading outside gives 0.
  picture->SetPixels(-1, 0, 0xFFFFFF);
  EXPECT_EQ(picture->GetPixels(4, 0), 0u);
  // 3 * 16 + 1 = 49, which is 0x31; the formula gives each of the 16 pixels its own value, so a
  // shifted one would show.
  EXPECT_EQ(picture->GetPixels(3, 1), 0x31u);
  std::memset(picture->AlphaScanline(0), 9, 4);
  // The size changes without scaling: pixels keep their column and row, rows 2 and 3 are cut off,
  // and columns 4 and 5 are new.
  picture->Resize(6, 2);
  EXPECT_EQ(picture->Width(), 6);
  EXPECT_EQ(picture->GetPixels(3, 1), 0x31u);
  EXPECT_EQ(picture->GetPixels(5, 1), 0u);
  EXPECT_EQ(picture->AlphaScanline(0)[3], 9);
  // New columns are black but opaque, unlike the transparent start of a blank picture.
  EXPECT_EQ(picture->AlphaScanline(0)[5], 255);

  // Drawing on a grey picture's canvas keeps to its grey levels.
  auto grey = TPngPicture::CreateBlank(0, 8, 2, 1);
  grey->PaintCanvas([](QPainter& painter) { painter.fillRect(0, 0, 1, 1, QColor(90, 60, 30)); });
  // 0x3C is 60, the plain mean of 90, 60 and 30; a weighted luminance would give about 65.
  EXPECT_EQ(grey->GetPixels(0, 0), 0x3C3C3Cu);
  picture->PaintCanvas([](QPainter& painter) { painter.fillRect(0, 0, 1, 1, QColor(90, 60, 30)); });
  EXPECT_EQ(picture->GetPixels(0, 0), 0x1E3C5Au);
}

TEST(PngPicture, DrawingBlendsAlpha) {
  auto picture = TPngPicture::CreateBlank(6, 8, 2, 1);
  picture->SetPixels(0, 0, 0x0000C8);  // red 200
  picture->SetPixels(1, 0, 0x0000C8);
  picture->AlphaScanline(0)[0] = 128;
  picture->AlphaScanline(0)[1] = 0;
  QImage target(2, 1, QImage::Format_RGB32);
  target.fill(Qt::white);
  {
    // The inner block ends the painter before the image's pixels are read.
    QPainter painter(&target);
    picture->Draw(painter, QRect(0, 0, 2, 1));
  }
  // Within one step of (a s + (255 - a) d + 255) / 256.
  const QRgb blended = target.pixel(0, 0);
  // (25600 + 32385 + 255) / 256 gives 227 for red; green has no source part and gives 127.
  EXPECT_NEAR(qRed(blended), (128 * 200 + 127 * 255 + 255) / 256, 1);
  EXPECT_NEAR(qGreen(blended), (127 * 255 + 255) / 256, 1);
  EXPECT_EQ(target.pixel(1, 0), qRgb(255, 255, 255));

  QImage bitmap;
  picture->AssignTo(bitmap);
  // The bitmap has no alpha, so the fully transparent pixel comes out white although its stored
  // colour is red.
  EXPECT_EQ(bitmap.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(PngPicture, BitmapsInAndOut) {
  QImage rgb(3, 2, QImage::Format_RGB32);
  rgb.fill(qRgb(10, 20, 30));
  rgb.setPixel(2, 1, qRgb(200, 100, 50));
  TPngPicture picture;
  picture.AssignHandle(rgb, true, 0x1E140A);  // transparent: red 10, green 20, blue 30
  // One colour is either fully transparent or not at all, hence the one-bit mode and not the
  // partial one.
  EXPECT_EQ(picture.TransparencyMode(), ptmBit);
  EXPECT_EQ(picture.TransparentColor(), 0x1E140Au);
  const QImage shown = picture.ToImage();
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(shown.pixel(2, 1), qRgb(200, 100, 50));
  const TRawPng back = test::LibpngRead(Saved(picture));
  EXPECT_EQ(back.colorType, 2);
  // Offset 6 skips two pixels of three bytes and leaves the odd one, 200, 100, 50.
  EXPECT_EQ(back.rows[1].substr(6), "\xC8\x64\x32");

  QImage indexed(4, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)});
  for (int x = 0; x < 4; ++x) indexed.setPixel(x, 0, x % 3);
  // 0x060504 is red 4, green 5, blue 6, the palette entry with index 1.
  picture.AssignHandle(indexed, true, 0x060504);
  EXPECT_EQ(picture.Header().ColorType, 3);
  // The list ends at the transparent entry; entries after it count as opaque in a PNG.
  EXPECT_EQ(picture.Chunks().FindByClass<TChunktRNS>()->Data(), (std::vector<std::uint8_t>{255, 0}));
  QImage out;
  TPngPicture opaque;
  opaque.AssignHandle(indexed);
  opaque.AssignTo(out);
  EXPECT_EQ(out.format(), QImage::Format_Indexed8);
  // Column 3 holds 3 % 3 = 0, so the indices themselves survive the way in and out, not just the
  // colours.
  EXPECT_EQ(out.pixelIndex(3, 0), 0);
  EXPECT_EQ(out.pixel(2, 0), qRgb(7, 8, 9));

  TPngPicture copy;
  copy.Assign(&picture);
  // Equal saved bytes compare chunks, palette and pixels at once.
  EXPECT_EQ(Saved(copy), Saved(picture));
  // Assigning null empties the picture instead of failing.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

}  // namespace
}  // namespace ravelo
