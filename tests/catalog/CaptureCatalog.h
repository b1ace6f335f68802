#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <fstream>
#include <string>
#include <zlib.h>

#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"

// A catalog of made-up captures as the program keeps them: image files and thumbnails written
// by the capture storage, the rows appended to the live tables, both table files saved.
namespace ravelo::test {

// A w x h picture of capture n: a colour of its own and its number.
inline QImage CapturePicture(int n, int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(QColor::fromHsv((n * 37) % 360, 120, 230));
  QPainter painter(&picture);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(n));
  return picture;
}

// Captures 0 to count - 1, each w x h; every tenth one has the keys "sample" and its number.
// The live tables hold them and "Screens.dat" and "Extra.dat" are written.
inline void MakeCaptureCatalog(int count, int w = 64, int h = 48) {
  TzorMemTable& screens = *DC->TblScreens;
  TzorMemTable& extra = *DC->TblExtra;
  for (int n = 0; n < count; ++n) {
    StoreCapture(nullptr, ScreensDatPath(), DC->SaveFormat.get(), CapturePicture(n, w, h), n, false, true, 0, 0);
    screens.Append();
    screens.FieldByName("ImgIndex")->SetAsInteger(n);
    screens.FieldByName("Date")->SetAsDateTime(46000.25 + n / 100.0);
    screens.FieldByName("Path")->SetAsString(ScreensFolder() + CaptureFileName(n) + ".bmp");
    screens.FieldByName("Width")->SetAsInteger(w);
    screens.FieldByName("Height")->SetAsInteger(h);
    screens.Post();
    if (n % 10 != 0) continue;
    extra.Append();
    extra.FieldByName("ImgIndex")->SetAsInteger(n);
    extra.FieldByName("Keys")->SetAsString("sample," + std::to_string(n));
    extra.FieldByName("Title")->SetAsString("Capture " + std::to_string(n));
    extra.Post();
  }
  DC->SaveCatalog();
}

// A PNG file of one chunk after its signature: a header that claims w x h pixels of 8-bit RGBA.
inline std::string PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
  const auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const std::string body = "IHDR" + be32(w) + be32(h) + std::string{8, 6, 0, 0, 0};
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return "\x89PNG\r\n\x1a\n" + be32(13) + body + be32(static_cast<std::uint32_t>(crc));
}

// Gives capture n of the live catalog a PNG file with these bytes instead of its picture.
inline void ReplaceCaptureFile(int n, const std::string& bytes) {
  const std::string path = ScreensFolder() + CaptureFileName(n) + ".png";
  std::ofstream(path, std::ios::binary) << bytes;
  TzorMemTable& screens = *DC->TblScreens;
  if (!screens.Locate("ImgIndex", TVariant(n), 0)) return;
  screens.Edit();
  screens.FieldByName("Path")->SetAsString(path);
  screens.Post();
}

}  // namespace ravelo::test
