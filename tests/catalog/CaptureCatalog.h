#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <string>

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

}  // namespace ravelo::test
