#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <zlib.h>

#include "catalog/CatalogStore.h"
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
  CatalogStore store = CatalogStore::Live();
  for (int n = 0; n < count; ++n) {
    StoreCapture(nullptr, ScreensDatPath(), DC->SaveFormat.get(), CapturePicture(n, w, h), n, false, true, 0, 0);
    CaptureRow row;
    row.ImgIndex = n;
    row.Date = 46000.25 + n / 100.0;
    row.Path = ScreensFolder() + CaptureFileName(n) + ".bmp";
    row.Width = w;
    row.Height = h;
    store.Append(row);
    if (n % 10 != 0) continue;
    row.Keys = "sample," + std::to_string(n);
    row.Title = "Capture " + std::to_string(n);
    store.AppendMetadata(row);
  }
  DC->SaveCatalog();
}

// Checks the captures of the live catalog (the files are not saved).
inline void SelectCaptures(std::initializer_list<int> captures) {
  CatalogStore store = CatalogStore::Live();
  for (int n : captures)
    if (store.Locate(n)) store.SetSelected(true);
}

// Gives capture n of the live catalog its metadata (the files are not saved).
inline void SetCaptureMetadata(int n, const std::string& title, const std::string& text = "",
                               const std::string& keys = "") {
  CatalogStore store = CatalogStore::Live();
  store.LocateOrAppendMetadata(n);
  store.SetMetadata(keys, title, text);
}

// A PNG file of one chunk after its signature: a header that claims w x h pixels of 8-bit RGBA.
inline std::string PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
  const auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  const std::string body = "IHDR" + be32(w) + be32(h) + std::string{8, 6, 0, 0, 0};
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return "\x89PNG\r\n\x1a\n" + be32(13) + body + be32(static_cast<std::uint32_t>(crc));
}

// Gives capture n of the live catalog a PNG file with these bytes instead of its picture (whose
// file goes).
inline void ReplaceCaptureFile(int n, const std::string& bytes) {
  const std::string path = ScreensFolder() + CaptureFileName(n) + ".png";
  std::ofstream(path, std::ios::binary) << bytes;
  std::remove((ScreensFolder() + CaptureFileName(n) + ".bmp").c_str());
  CatalogStore store = CatalogStore::Live();
  if (store.Locate(n)) store.SetPath(path);
}

}  // namespace ravelo::test
